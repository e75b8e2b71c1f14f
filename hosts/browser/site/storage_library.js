// The working copy kept in the browser's IndexedDB (linked into qpl1.js with --js-library): loaded
// into the program's in-memory files at start, and saved whole, in one transaction, whenever the
// program saves. The database is named after the working copy's directory (one an issue: the
// program names it), as the page's earlier IDBFS named it; its records are one a path (a directory or a file: {timestamp, mode, contents}), as the page kept them
// before, so a reader's earlier working copy loads as it was.
// (Emscripten's optimiser here reads no destructuring: none is used.)
mergeInto(LibraryManager.library, {
  $qpl1Storage__deps: ['$FS'],
  $qpl1Storage: {
    kStore: 'FILE_DATA',
    kVersion: 21,
    // An open that has not answered by then counts as storage that cannot be kept.
    kOpenTimeoutMs: 3000,
    db: null,
    directory: null,
    saving: null,  // the last save's promise

    // An open with `onlyIfThere` that would make the database is abandoned in its upgrade, which
    // leaves none behind.
    open: function(name, onlyIfThere) {
      return new Promise((resolve) => {
        let request;
        try {
          request = indexedDB.open(name, qpl1Storage.kVersion);
        } catch (e) {
          resolve(null);
          return;
        }
        let settled = false;
        const settle = (db) => {
          if (settled) {
            if (db) db.close();
            return;
          }
          settled = true;
          clearTimeout(timer);
          resolve(db);
        };
        const timer = setTimeout(() => {
          console.error('qpl1: IndexedDB did not answer; nothing will be kept');
          settle(null);
        }, qpl1Storage.kOpenTimeoutMs);
        request.onupgradeneeded = (event) => {
          if (onlyIfThere && event.oldVersion === 0) {
            request.transaction.abort();
            return;
          }
          const db = request.result;
          if (!db.objectStoreNames.contains(qpl1Storage.kStore)) {
            db.createObjectStore(qpl1Storage.kStore).createIndex('timestamp', 'timestamp',
                                                                 { unique: false });
          }
        };
        request.onsuccess = () => {
          const db = request.result;
          // Another page asking for a newer version gets it: this one then keeps nothing more.
          db.onversionchange = () => db.close();
          settle(db);
        };
        request.onerror = () => settle(null);
        request.onblocked = () => settle(null);
      });
    },

    // Every record, or null when they cannot be read.
    readAll: function(db) {
      return new Promise((resolve) => {
        try {
          const store = db.transaction([qpl1Storage.kStore], 'readonly')
                            .objectStore(qpl1Storage.kStore);
          const keys = store.getAllKeys();
          const values = store.getAll();
          values.onsuccess = () => resolve(keys.result.map((key, i) => [key, values.result[i]]));
          values.onerror = () => resolve(null);
          keys.onerror = () => resolve(null);
        } catch (e) {
          resolve(null);
        }
      });
    },

    // The records under `directory` written into the program's files; false if one cannot be.
    writeFiles: function(directory, records) {
      try {
        for (const entry of records) {
          const path = String(entry[0]);
          const record = entry[1];
          if (!path.startsWith(directory + '/')) continue;
          if (FS.isDir(record.mode)) {
            FS.mkdirTree(path);
          } else {
            FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
            FS.writeFile(path, record.contents, { canOwn: true });
            FS.chmod(path, record.mode);
          }
          const time = record.timestamp instanceof Date ? record.timestamp.getTime() : Date.now();
          FS.utime(path, time, time);
        }
        return true;
      } catch (e) {
        console.error('qpl1: the saved issue could not be loaded', e);
        return false;
      }
    },

    // The working copy as records, by path.
    localRecords: function(directory) {
      const records = new Map();
      const walk = (path) => {
        for (const name of FS.readdir(path)) {
          if (name === '.' || name === '..') continue;
          const child = path + '/' + name;
          const stat = FS.stat(child);
          if (FS.isDir(stat.mode)) {
            records.set(child, { timestamp: stat.mtime, mode: stat.mode });
            walk(child);
          } else if (FS.isFile(stat.mode)) {
            records.set(child, { timestamp: stat.mtime, mode: stat.mode,
                                 contents: FS.readFile(child) });
          }
        }
      };
      walk(directory);
      return records;
    },

    // What a save comes to, as qpl1_save answers.
    kSaved: 1,
    kNotSaved: 0,      // the browser keeps the last complete save
    kNothingKept: 2,   // not saved, and the browser has cleared what it kept

    // One transaction: every file put, every record of a file that is gone deleted. Anything that
    // fails abandons it, so IndexedDB keeps the last complete save. A connection the browser has
    // closed (it cleared the page's storage) is opened again once, and the whole working copy
    // goes into the new database.
    saveWhole: function(reopened) {
      const db = qpl1Storage.db;
      const failed = reopened === true ? qpl1Storage.kNothingKept : qpl1Storage.kNotSaved;
      if (!db) return Promise.resolve(failed);
      let records;
      try {
        records = qpl1Storage.localRecords(qpl1Storage.directory);
      } catch (e) {
        return Promise.resolve(failed);
      }
      return new Promise((resolve) => {
        let transaction;
        try {
          transaction = db.transaction([qpl1Storage.kStore], 'readwrite');
        } catch (e) {
          if (reopened === true || !e || e.name !== 'InvalidStateError') {
            resolve(failed);
            return;
          }
          qpl1Storage.db = null;
          qpl1Storage.open(qpl1Storage.directory, false).then((again) => {
            if (!again) {
              resolve(qpl1Storage.kNothingKept);
              return;
            }
            qpl1Storage.db = again;
            qpl1Storage.saveWhole(true).then(resolve);
          });
          return;
        }
        transaction.oncomplete = () => resolve(qpl1Storage.kSaved);
        transaction.onabort = () => resolve(failed);
        const abandon = (error) => {
          console.error('qpl1: the save is abandoned', error);
          try {
            transaction.abort();
          } catch (e) {}
        };
        try {
          const store = transaction.objectStore(qpl1Storage.kStore);
          records.forEach((record, path) => store.put(record, path));
          const keys = store.getAllKeys();
          keys.onsuccess = () => {
            try {
              for (const key of keys.result) {
                if (!records.has(String(key))) store.delete(key);
              }
            } catch (e) {
              abandon(e);
            }
          };
        } catch (e) {
          abandon(e);
        }
      });
    },
  },

  // Loads the saved working copy into `directory`: 1 when the browser keeps it, 0 when there is
  // no storage to keep it in (the directory then stays in memory only). A former working copy
  // (`former`) is loaded only when its database is there, and never saved to.
  qpl1_open_storage__deps: ['$qpl1Storage', '$FS'],
  qpl1_open_storage__sig: 'iii',
  qpl1_open_storage: function(directoryPointer, former) {
    return Asyncify.handleAsync(async () => {
      const directory = UTF8ToString(directoryPointer);
      FS.mkdirTree(directory);
      if (Module.qpl1StorageRefused || typeof indexedDB === 'undefined' || !indexedDB) return 0;
      const db = await qpl1Storage.open(directory, former !== 0);
      if (!db) return 0;
      const records = await qpl1Storage.readAll(db);
      const loaded = records && qpl1Storage.writeFiles(directory, records);
      if (!loaded || former) {
        db.close();
        return loaded ? 1 : 0;
      }
      qpl1Storage.db = db;
      qpl1Storage.directory = directory;
      return 1;
    });
  },

  // Saves the working copy and returns once the save has ended: 1 when it was kept, 0 when the
  // browser keeps the last save, 2 when it has cleared what it kept. One save at a time: each
  // starts once the last has ended. A tab closed during a save leaves it uncommitted.
  qpl1_save__deps: ['$qpl1Storage'],
  qpl1_save__sig: 'i',
  qpl1_save: function() {
    return Asyncify.handleAsync(async () => {
      const first = () => qpl1Storage.saveWhole(false);
      const save = (qpl1Storage.saving || Promise.resolve(qpl1Storage.kSaved)).then(first, first)
                       .then((outcome) => {
                         if (outcome === qpl1Storage.kNotSaved) {
                           console.error(
                               'qpl1: the issue could not be saved; the browser keeps its last save');
                         } else if (outcome === qpl1Storage.kNothingKept) {
                           console.error('qpl1: the issue could not be saved, and the browser ' +
                                         'has cleared what it kept');
                         }
                         return outcome;
                       });
      qpl1Storage.saving = save;
      return await save;
    });
  },
});
