# orv_write_if_changed(<file> <content>): writes the file only when its
# content changes, so what is built from it is not built again for nothing.
function(orv_write_if_changed file content)
  file(WRITE ${file}.new "${content}")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.new)
endfunction()
