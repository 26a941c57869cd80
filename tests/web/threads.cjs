// The threads of a browser, seen from the machine's process table: every
// thread of the browser's process and of all it started, with the CPU time
// each has used. A thread that keeps a core busy is what the program's
// polling loop is, and what no other thread of the program should be.
'use strict';

const fs = require('node:fs');
const {pause} = require('./poll.cjs');

const ticks_per_second = 100;  // the kernel's clock ticks (USER_HZ), in which /proc counts CPU time

// The processes of the machine by parent: pid -> [child pids].
function children_by_parent() {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) {
      continue;
    }
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) {
        children.set(parent, []);
      }
      children.get(parent).push(Number(name));
    } catch {
      // ended as we looked
    }
  }
  return children;
}

// `pid` and every process it started, and they started, and so on.
function process_tree(pid) {
  const children = children_by_parent();
  const tree = [];
  const walk = (p) => {
    tree.push(p);
    for (const child of children.get(p) || []) {
      walk(child);
    }
  };
  walk(pid);
  return tree;
}

// Every thread of the tree under `pid`: {id, name, cpu_s} with its CPU time so far.
function threads_of(pid) {
  const threads = [];
  for (const process of process_tree(pid)) {
    let tasks = [];
    try {
      tasks = fs.readdirSync(`/proc/${process}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) {
      try {
        const stat = fs.readFileSync(`/proc/${process}/task/${task}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
        threads.push({id: `${process}/${task}`, name, cpu_s: (Number(fields[11]) + Number(fields[12])) / ticks_per_second});
      } catch {
        // ended as we looked
      }
    }
  }
  return threads;
}

// A note of the CPU time of every thread under `pid` so far, for cpu_since() and busy_threads().
function cpu_now(pid) {
  return {pid, at: Date.now(), threads: new Map(threads_of(pid).map((thread) => [thread.id, thread.cpu_s]))};
}

// The threads under `pid` that used more than `share` of a core over the next `window_ms`:
// [{name, share}], busiest first.
async function busy_threads(pid, {window_ms = 1000, share = 0.5} = {}) {
  const note = cpu_now(pid);
  await pause(window_ms);
  const seconds = (Date.now() - note.at) / 1000;
  return threads_of(pid)
    .filter((thread) => note.threads.has(thread.id))
    .map((thread) => ({name: thread.name, share: (thread.cpu_s - note.threads.get(thread.id)) / seconds}))
    .filter((thread) => thread.share > share)
    .sort((a, b) => b.share - a.share);
}

// The CPU that the threads under the note's pid have used since the note, in cores (1 is a
// core kept busy): each thread's time since then, all of it for a thread that started since.
// A thread that has ended since is not counted, as its time is gone with it.
function cpu_since(note) {
  const seconds = (Date.now() - note.at) / 1000;
  const used = threads_of(note.pid).reduce((sum, thread) => sum + thread.cpu_s - (note.threads.get(thread.id) || 0), 0);
  return used / seconds;
}

module.exports = {busy_threads, cpu_now, cpu_since, process_tree};
