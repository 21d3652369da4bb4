; The Windows installer of the till: a per-user install (no administrator
; prompt, so an unattended update never stops at a UAC dialog) into the
; user's local programs folder, with a Start menu entry and an uninstall
; entry for the user.
;
; Switches:
;   /P  passive: shows its progress, asks nothing, closes itself and starts
;       the till at the end (what the till's own updates use)
;   /S  silent: shows nothing; starts the till again only when it ended one
;   /D=folder  the program folder (NSIS's own switch, last on the line)
;
; A till that is running is asked to end in order first. When it has not
; ended within the wait, the installer refuses, touches no file and says so
; (silent: exit code 2).
;
; Built by CMake (installer/windows/CMakeLists.txt) and by scripts/release.sh:
;   makensis -DPRODUCT_NAME=.. -DAPP_ID=.. -DPUBLISHER=.. -DVERSION=..
;            -DFILE_VERSION=a.b.c.d -DPROGRAM_DIR=.. -DOUTFILE=.. [-DICON_FILE=..]
;            orvane-till.nsi

Unicode true
; Debian's makensis builds a 32-bit installer unless told otherwise; the till
; is a 64-bit program and is installed by a 64-bit installer.
Target amd64-unicode

!ifndef PRODUCT_NAME | APP_ID | PUBLISHER | VERSION | FILE_VERSION | PROGRAM_DIR | OUTFILE
  !error "makensis needs -DPRODUCT_NAME -DAPP_ID -DPUBLISHER -DVERSION -DFILE_VERSION -DPROGRAM_DIR -DOUTFILE"
!endif

!define EXE_NAME "orvane-till.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The Evergreen WebView2 runtime's client id, under which it records its version.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_DOWNLOAD "https://developer.microsoft.com/microsoft-edge/webview2/"
; How long a running till has to end when asked: it finishes a print job
; under way and closes its web view first.
!define END_WAIT_MS 20000
; How long the program file may stay in use after the till has let go of its
; lock (the process is still on its way out).
!define FILE_WAIT_MS 10000

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
; An update goes where the till is installed now.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${FILE_VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT_NAME} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Var Passive        ; 1 with /P
Var TillWasRunning ; 1 when this installer ended a running till
Var EndFailure     ; why a running till could not be ended, empty when it was

!define MUI_ABORTWARNING
; The till's icon on the installer, the uninstaller and their windows.
!ifdef ICON_FILE
  !define MUI_ICON "${ICON_FILE}"
  !define MUI_UNICON "${ICON_FILE}"
!endif
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipPageWhenPassive
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipPageWhenPassive
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE_NAME}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT_NAME}"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---------------------------------------------------------------------------
; Ending a running till. The till is one instance per user: it holds the
; mutex "Local\{app id}.instance.{SID}" and listens with a message-only
; window of the class "{app id}.instance.{SID}". It ends in order when that
; window gets the registered message "{app id}.end-request". Both the
; installer and the uninstaller use this, so it is written once as a macro.
!macro END_RUNNING_TILL_FUNCTION prefix
Function ${prefix}UserSid
  ; Out: $0 = the user's SID as text, empty when it cannot be read.
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $0 ""
  System::Call 'kernel32::GetCurrentProcess() p .r1'
  System::Call 'advapi32::OpenProcessToken(p r1, i 0x8, *p .r2) i .r3'
  ${If} $3 <> 0
    System::Call 'advapi32::GetTokenInformation(p r2, i 1, p 0, i 0, *i .r3)'
    ${If} $3 > 0
      System::Alloc $3
      Pop $4
      System::Call 'advapi32::GetTokenInformation(p r2, i 1, p r4, i r3, *i .r3) i .r1'
      ${If} $1 <> 0
        ; TOKEN_USER starts with the SID's address.
        System::Call '*$4(p .r1)'
        System::Call 'advapi32::ConvertSidToStringSidW(p r1, *p .r5) i .r3'
        ${If} $3 <> 0
          System::Call 'kernel32::lstrcpynW(w .r0, p r5, i ${NSIS_MAX_STRLEN})'
          System::Call 'kernel32::LocalFree(p r5)'
        ${EndIf}
      ${EndIf}
      System::Free $4
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r2)'
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

Function ${prefix}EndRunningTill
  ; Asks a running till of this user to end and waits for it, a bounded
  ; time. Sets $TillWasRunning when one ran, and $EndFailure to the reason
  ; when it is still running.
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $EndFailure ""
  Call ${prefix}UserSid
  ${If} $0 != ""
    ; The listening window, among the message-only windows (HWND_MESSAGE).
    System::Call 'user32::FindWindowExW(p -3, p 0, w "${APP_ID}.instance.$0", p 0) p .r1'
    ${If} $1 P<> 0
      StrCpy $TillWasRunning 1
      DetailPrint "Asking ${PRODUCT_NAME} to end"
      System::Call 'user32::GetWindowThreadProcessId(p r1, *i .r2)'
      ; SYNCHRONIZE: only to wait for the process's end.
      System::Call 'kernel32::OpenProcess(i 0x100000, i 0, i r2) p .r3'
      System::Call 'user32::RegisterWindowMessageW(w "${APP_ID}.end-request") i .r4'
      ; SMTO_BLOCK | SMTO_ABORTIFHUNG: a hung till does not hang the installer.
      System::Call 'user32::SendMessageTimeoutW(p r1, i r4, p 0, p 0, i 3, i 2000, *p .r2)'
      ${If} $3 P<> 0
        System::Call 'kernel32::WaitForSingleObject(p r3, i ${END_WAIT_MS}) i .r4'
        System::Call 'kernel32::CloseHandle(p r3)'
        ${If} $4 <> 0
          StrCpy $EndFailure "${PRODUCT_NAME} is still running and did not end when asked."
        ${EndIf}
      ${EndIf}
    ${EndIf}
    ; The lock: a till that is starting or ending holds it without a window.
    ${If} $EndFailure == ""
      ; SYNCHRONIZE | MUTEX_MODIFY_STATE
      System::Call 'kernel32::OpenMutexW(i 0x100001, i 0, w "Local\${APP_ID}.instance.$0") p .r1'
      ${If} $1 P<> 0
        StrCpy $TillWasRunning 1
        System::Call 'kernel32::WaitForSingleObject(p r1, i ${END_WAIT_MS}) i .r4'
        ; WAIT_OBJECT_0 or WAIT_ABANDONED: the till let go; so does this.
        ${If} $4 = 0
        ${OrIf} $4 = 0x80
          System::Call 'kernel32::ReleaseMutex(p r1)'
        ${Else}
          StrCpy $EndFailure "${PRODUCT_NAME} is still running and did not end when asked."
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r1)'
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ; A process on its way out still holds its program file: wait until it
  ; can be replaced (ERROR_SHARING_VIOLATION while it is in use).
  ${If} $EndFailure == ""
  ${AndIf} ${FileExists} "$INSTDIR\${EXE_NAME}"
    StrCpy $2 0
    ${Do}
      System::Call 'kernel32::CreateFileW(w "$INSTDIR\${EXE_NAME}", i 0x40000000, i 0, p 0, i 3, i 0, p 0) p .r1 ?e'
      Pop $3
      ${If} $1 P<> -1
        System::Call 'kernel32::CloseHandle(p r1)'
        ${Break}
      ${EndIf}
      ${If} $3 <> 32
        ${Break}
      ${EndIf}
      ${If} $2 >= ${FILE_WAIT_MS}
        StrCpy $EndFailure "${PRODUCT_NAME} is still running: its program file is in use."
        ${Break}
      ${EndIf}
      Sleep 250
      IntOp $2 $2 + 250
    ${Loop}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function ${prefix}RefuseWhileTillRuns
  ; Ends the installer without having touched a file when the till is
  ; still running.
  Call ${prefix}EndRunningTill
  ${If} $EndFailure != ""
    DetailPrint "$EndFailure"
    DetailPrint "Nothing was changed. Close ${PRODUCT_NAME}, then run this again."
    ${If} ${Silent}
      SetErrorLevel 2
      Quit
    ${EndIf}
    ${If} $Passive != 1
      MessageBox MB_OK|MB_ICONSTOP "$EndFailure$\r$\n$\r$\nNothing was changed. Close ${PRODUCT_NAME}, then run this again."
    ${EndIf}
    SetErrorLevel 2
    Abort "$EndFailure"
  ${EndIf}
FunctionEnd
!macroend
!insertmacro END_RUNNING_TILL_FUNCTION ""
!insertmacro END_RUNNING_TILL_FUNCTION "un."

; ---------------------------------------------------------------------------
Function .onInit
  SetShellVarContext current
  StrCpy $Passive 0
  StrCpy $TillWasRunning 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/P" $R1
  ${IfNot} ${Errors}
    StrCpy $Passive 1
  ${EndIf}
FunctionEnd

Function SkipPageWhenPassive
  ${If} $Passive == 1
    Abort
  ${EndIf}
FunctionEnd

; The runtime records its version under its client id: per machine (in the
; 32-bit view of the registry on 64-bit Windows) or per user. A missing or
; zero version means it is not installed.
Function WebView2RuntimeVersion
  ; Out: $0 = the runtime's version, empty when it is not installed.
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == "0.0.0.0"
    StrCpy $0 ""
  ${EndIf}
FunctionEnd

Section "${PRODUCT_NAME}" SectionProgram
  SectionIn RO
  ${If} $Passive == 1
    SetAutoClose true
  ${EndIf}
  Call RefuseWhileTillRuns

  SetOutPath "$INSTDIR"
  ; Exactly these files; the uninstaller removes the same list.
  File "${PROGRAM_DIR}\${EXE_NAME}"
  File "${PROGRAM_DIR}\WebView2Loader.dll"
  ; Earlier versions shipped libsodium as a DLL; it is linked in now.
  Delete "$INSTDIR\libsodium.dll"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${EXE_NAME}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  ; The program's own first icon.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE_NAME},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  Call WebView2RuntimeVersion
  ${If} $0 == ""
    DetailPrint "The Microsoft Edge WebView2 Runtime is not installed on this PC."
    DetailPrint "${PRODUCT_NAME} needs it to start. Get the Evergreen WebView2 Runtime from Microsoft: ${WEBVIEW2_DOWNLOAD}"
    ${IfNot} ${Silent}
    ${AndIf} $Passive != 1
      MessageBox MB_OK|MB_ICONINFORMATION "${PRODUCT_NAME} has been installed, but it needs the Microsoft Edge WebView2 Runtime, which is not installed on this PC.$\r$\n$\r$\nGet the Evergreen WebView2 Runtime from Microsoft, free of charge:$\r$\n${WEBVIEW2_DOWNLOAD}$\r$\n$\r$\n${PRODUCT_NAME} starts once the runtime is installed."
    ${EndIf}
  ${Else}
    DetailPrint "Microsoft Edge WebView2 Runtime $0 found"
  ${EndIf}
SectionEnd

; After an update the till starts again: a passive install always (the
; till's updates), a silent one when it ended a running till. An interactive
; install offers it on its last page.
Function .onInstSuccess
  ${If} $Passive == 1
    Call StartTill
  ${ElseIf} ${Silent}
  ${AndIf} $TillWasRunning == 1
    Call StartTill
  ${EndIf}
FunctionEnd

Function StartTill
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\${EXE_NAME}"'
FunctionEnd

; ---------------------------------------------------------------------------
Function un.onInit
  SetShellVarContext current
  StrCpy $Passive 0
  StrCpy $TillWasRunning 0
FunctionEnd

; Removes what the installer put there. The till's own data stays: its
; settings (the receipt printer) in the roaming application data folder,
; its log and web view data in the local one, so that a reinstall finds the
; till as it was left.
Section "Uninstall"
  Call un.RefuseWhileTillRuns

  Delete "$INSTDIR\${EXE_NAME}"
  Delete "$INSTDIR\WebView2Loader.dll"
  ; Left by an install of an earlier version, which shipped it.
  Delete "$INSTDIR\libsodium.dll"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: nothing the user put there is removed.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Start with Windows would name a program that is gone.
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT_NAME}"
SectionEnd
