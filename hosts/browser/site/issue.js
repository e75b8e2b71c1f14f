// The names this issue keeps its things under in the browser: the working copy's IndexedDB
// database, and the Web Lock (or, without Web Locks, the BroadcastChannel) by which one tab keeps
// the issue. Given here once, so that each issue can have its own.
export const issueNames = Object.freeze({
  database: '/qpl1/issue1',
  lock: 'qpl1-issue1',
});
