// Waiting for something a server or a process reports: `owner.waiters` holds
// checks that its owner calls whenever something new arrived.

// Resolves with what `find()` returns once that is truthy; rejects with the
// text `describe()` gives when `timeoutMs` pass first.
export function waitUntil(owner, find, timeoutMs, describe) {
  return new Promise((resolve, reject) => {
    const check = () => {
      const found = find();
      if (!found) return false;
      clearTimeout(timer);
      owner.waiters = owner.waiters.filter((w) => w !== check);
      resolve(found);
      return true;
    };
    const timer = setTimeout(() => {
      owner.waiters = owner.waiters.filter((w) => w !== check);
      reject(new Error(describe()));
    }, timeoutMs);
    if (!check()) owner.waiters.push(check);
  });
}
