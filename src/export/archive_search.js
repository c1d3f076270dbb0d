// The search of the archive (search.js): finds the messages that hold every
// word asked for, in their subject, author or text; the start of a word is
// enough. The index is in script files of the archive, loaded as a search
// needs them (a browser fetches no file from a disk, but loads its
// scripts): search-w-XY.js holds the words that start with the two
// characters XY, each with the numbers of its messages; search-m-N.js the
// link, date, author and subject of a slice of the messages. Everything
// from the index goes into the page as text, never as markup.
"use strict";

(function () {
  const form = document.getElementById("search");
  const input = document.getElementById("q");
  const status = document.getElementById("status");
  const results = document.getElementById("results");
  const slice = Number(results.dataset.slice);
  const most = Number(results.dataset.most);

  const shards = new Map();
  const slices = new Map();

  // The index's files call these as they load.
  window.fileclerkSearch = {
    words(shard, list) { shards.set(shard, list); },
    messages(number, rows) { slices.set(number, rows); },
  };

  function load(name) {
    return new Promise((resolve) => {
      const script = document.createElement("script");
      script.src = name;
      script.addEventListener("load", () => resolve(true));
      script.addEventListener("error", () => resolve(false));
      document.head.appendChild(script);
    });
  }

  // The words of a text as the index holds them: letters and digits in
  // lower case, 2 to 32 characters.
  function wordsOf(text) {
    const words = text.toLowerCase().match(/[a-z0-9\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u00ff]+/g) || [];
    return [...new Set(words.filter((w) => w.length >= 2 && w.length <= 32))];
  }

  function shardOf(word) {
    const one = (c) => (/[a-z0-9]/.test(c) ? c : "x");
    return one(word[0]) + one(word[1]);
  }

  // The numbers of the messages that hold a word starting with prefix.
  async function messagesWith(prefix) {
    const shard = shardOf(prefix);
    if (!shards.has(shard) && !(await load("search-w-" + shard + ".js"))) shards.set(shard, []);
    const list = shards.get(shard) || [];
    const found = new Set();
    for (let i = 0; i + 1 < list.length; i += 2) {
      if (!list[i].startsWith(prefix)) continue;
      let number = 0;
      for (const step of list[i + 1]) {
        number += step;
        found.add(number);
      }
    }
    return found;
  }

  async function message(number) {
    const at = Math.floor(number / slice);
    if (!slices.has(at) && !(await load("search-m-" + (at + 1) + ".js"))) slices.set(at, []);
    return (slices.get(at) || [])[number - at * slice];
  }

  function say(text) {
    status.textContent = text;
  }

  async function search(query) {
    results.replaceChildren();
    const words = wordsOf(query);
    if (words.length === 0) {
      say("Give a word of two letters or more.");
      return;
    }
    say("Searching\u2026");
    let found = null;
    for (const word of words) {
      const holding = await messagesWith(word);
      found = found === null ? holding : new Set([...found].filter((n) => holding.has(n)));
      if (found.size === 0) break;
    }
    const numbers = [...found].sort((a, b) => a - b);
    const quoted = words.map((w) => "\u201c" + w + "\u201d").join(" ");
    if (numbers.length === 0) {
      say("No message holds " + quoted + ".");
      return;
    }
    say(numbers.length + (numbers.length === 1 ? " message holds " : " messages hold ") + quoted +
        (numbers.length > most ? "; the first " + most + " are listed." : "."));
    for (const number of numbers.slice(0, most)) {
      const row = await message(number);
      if (!row) continue;
      const [link, date, author, subject] = row;
      const item = document.createElement("li");
      const a = document.createElement("a");
      a.href = link;
      a.textContent = subject || "(no subject)";
      item.append(a, " ");
      const who = document.createElement("span");
      who.className = "author";
      who.textContent = author || "(no name)";
      item.append(who, " ");
      const when = document.createElement("span");
      when.className = "date";
      when.textContent = date || "no date";
      item.append(when);
      results.append(item);
    }
  }

  const query = new URLSearchParams(window.location.search).get("q");
  form.hidden = false;
  if (query) {
    input.value = query;
    search(query);
  } else {
    say("Finds the messages that hold every word given, in their subject, author or text; " +
        "the start of a word is enough.");
  }
})();
