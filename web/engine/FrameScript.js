// The frame script: runs in the program's own script world of every frame,
// from the creation of its document, and tells the host about the frame
// through console lines "token|kind|id|payload" (web/host/FrameProtocol.h).
// The page cannot read this world's variables, so the token stays ours.
// The host reaches only the top frame; the top frame relays a call to the
// frame it names by postMessage carrying the command and the request id,
// never the token or the page's data. Every answer leaves by the console of
// the frame that owns the data.
(function () {
  'use strict';
  if (window.__corvallumenAgent) return;
  var TOKEN = '@@TOKEN@@';
  var CHUNK = 256 * 1024;
  var META_LIMIT = 200;
  var log = console.log.bind(console);
  var key = randomKey();
  var isTop = window.top === window;
  var parentKey = isTop ? '' : null;
  var index = -1;
  var holder = '';
  var messageSerial = 0;
  var lastReport = '';
  var lastSelection = '';
  var selectionTimer = 0;
  // The keyword marks of the last "hits" call, in document order, and the
  // one shown as current: the program knows them only by their indexes.
  var hits = [];
  var currentHit = null;
  // The running "findwords" search's number; a newer search or "unmark"
  // raises it, which ends the one running.
  var finding = 0;
  var SLICE_MS = 8;

  function randomKey() {
    var bytes = new Uint8Array(12);
    crypto.getRandomValues(bytes);
    var text = '';
    for (var i = 0; i < bytes.length; i++) text += ('0' + bytes[i].toString(16)).slice(-2);
    return text;
  }

  // One line, or numbered pieces of at most CHUNK code units that never part
  // a surrogate pair.
  function send(kind, id, payload) {
    var body = kind + '|' + id + '|' + payload;
    if (body.length <= CHUNK) {
      log(TOKEN + '|' + body);
      return;
    }
    var pieces = [];
    for (var at = 0; at < body.length;) {
      var end = Math.min(at + CHUNK, body.length);
      var last = body.charCodeAt(end - 1);
      if (end < body.length && last >= 0xD800 && last <= 0xDBFF) end--;
      pieces.push(body.substring(at, end));
      at = end;
    }
    var messageId = key + '-' + (++messageSerial);
    for (var n = 0; n < pieces.length; n++)
      log(TOKEN + '|chunk|' + messageId + '|' + n + '/' + pieces.length + '|' + pieces[n]);
  }

  function metaPairs() {
    var pairs = [];
    var metas = document.getElementsByTagName('meta');
    for (var i = 0; i < metas.length && pairs.length < META_LIMIT; i++) {
      var name = metas[i].getAttribute('name') || metas[i].getAttribute('http-equiv');
      if (name) pairs.push([name, metas[i].getAttribute('content') || '']);
    }
    return pairs;
  }

  // The page's background picture: the first url() of the body's computed
  // background image (style sheets set it on most pages), else the body's
  // old background attribute. The attribute is given as written when it is
  // the picture shown.
  function backgroundOf(root) {
    if (!root || root.tagName !== 'BODY') return '';
    var attribute = root.getAttribute('background') || '';
    var image = '';
    try { image = window.getComputedStyle(root).backgroundImage || ''; } catch (e) {}
    var found = /url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^)\s]*))\s*\)/.exec(image);
    if (!found) return attribute;
    var url = found[1] !== undefined ? found[1] : found[2] !== undefined ? found[2] : found[3];
    url = url.replace(/\\(.)/g, '$1');
    if (!url) return attribute;
    try { if (attribute && new URL(attribute.trim(), document.baseURI).href === url) return attribute; } catch (e) {}
    return url;
  }

  function report() {
    if (parentKey === null) return;  // the parent has not told its key yet
    var root = document.body;
    var facts = JSON.stringify({
      p: parentKey, i: index, u: location.href, t: document.title,
      fs: root && root.tagName === 'FRAMESET' ? 1 : 0, h: holder, m: metaPairs(),
      lm: document.lastModified, r: document.referrer, n: isTop ? '' : window.name,
      bg: backgroundOf(root),
      d: document.readyState !== 'loading' ? 1 : 0,
      c: document.readyState === 'complete' ? 1 : 0
    });
    if (facts === lastReport) return;
    lastReport = facts;
    send('frame', key, facts);
  }

  function reportSelection() {
    selectionTimer = 0;
    var selection = document.getSelection();
    var text = selection && selection.type === 'Range' ? selection.toString().trim() : '';
    if (text === lastSelection) return;
    lastSelection = text;
    send('sel', key, text);
  }

  // The selection's ranges as HTML and as text; both empty without one.
  function selectedRange() {
    var selection = document.getSelection();
    if (!selection || selection.type !== 'Range' || selection.rangeCount === 0) return {h: '', t: ''};
    var box = document.createElement('div');
    for (var r = 0; r < selection.rangeCount; r++) box.appendChild(selection.getRangeAt(r).cloneContents());
    return {h: box.innerHTML, t: selection.toString()};
  }

  // The commands that change the document: "setbody" puts the payload in
  // as the BODY's HTML, "hits" keeps the keyword marks (FONT elements with
  // id "highlight") and answers their "name" attributes as a JSON array,
  // "markhit" shows mark number <payload> as current (red, scrolled to the
  // top) and the one before it as an ordinary mark again; -1 only does the
  // latter. Each answers null when it cannot do its job.
  function change(command, payload) {
    if (command === 'setbody') {
      if (!document.body || document.body.tagName !== 'BODY') return null;
      finding++;
      hits = [];
      currentHit = null;
      document.body.innerHTML = payload;
      return '';
    }
    if (command === 'hits') {
      hits = [];
      currentHit = null;
      var fonts = document.getElementsByTagName('font');
      var names = [];
      for (var i = 0; i < fonts.length; i++) {
        if (fonts[i].id !== 'highlight') continue;
        hits.push(fonts[i]);
        names.push(fonts[i].getAttribute('name') || '');
      }
      return JSON.stringify(names);
    }
    var at = Number(payload);
    if (!(at >= -1 && at < hits.length) || Math.floor(at) !== at) return null;
    if (currentHit) currentHit.style.backgroundColor = '#000080';
    currentHit = null;
    if (at < 0) return '';
    currentHit = hits[at];
    currentHit.scrollIntoView(true);
    currentHit.style.backgroundColor = '#FF0000';
    return currentHit.getAttribute('name') || '';
  }

  // The user's words, found by this script in slices of at most SLICE_MS
  // between which the page and the program carry on. One pass over the
  // BODY's text nodes in document order; at each place the first term that
  // matches there wins. A hit inside a longer word marks the whole word
  // (unless it must be a whole word itself: quoted, or "w"), and the found
  // text is that word. Each slice's hits are told at once, in order; the
  // marks are made when the search is over, in one change of the page
  // (changed between slices, it would be laid out again each time), and the
  // answer names them all.
  var MARKED_OUT = {SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEXTAREA: 1, TITLE: 1, IFRAME: 1, SELECT: 1};
  var WORD_CHAR = /[A-Za-z0-9\u0080-\uFFFF$'\-.\/:?@\\]/;
  var ALNUM = 'A-Za-z0-9\\u{80}-\\u{10FFFF}';

  // One alternative (a group) per term, in the terms' order; `whole` says
  // which groups must stand as whole words.
  function termsPattern(terms, wholeWords, matchCase) {
    var alternatives = [], whole = [], seen = Object.create(null);
    for (var i = 0; i < terms.length; i++) {
      var raw = typeof terms[i] === 'string' ? terms[i] : '';
      if (!raw.replace(/[\x00-\x20]+/g, '') || seen[raw]) continue;
      seen[raw] = true;
      var quoted = /^['"]/.test(raw) && /['"]$/.test(raw);
      var text = raw.replace(/['"]/g, '');
      if (!text) continue;
      var escaped = text.replace(/[.*+?^${}()|[\]\\\/]/g, '\\$&').replace(/\s+/g, '\\s+');
      var isWhole = quoted || wholeWords;
      alternatives.push(isWhole ? '((?<![' + ALNUM + '])(?:' + escaped + ')(?![' + ALNUM + ']))' : '(' + escaped + ')');
      whole.push(isWhole);
    }
    if (!alternatives.length) return null;
    return {regex: new RegExp(alternatives.join('|'), matchCase ? 'gu' : 'giu'), whole: whole};
  }

  // Each mark a copy of one made for the document: a copy takes the
  // attributes and the parsed style as they are, several times faster than
  // setting them on every one of thousands of marks.
  var markModel = null;
  function makeMark(name) {
    if (!markModel || markModel.ownerDocument !== document) {
      markModel = document.createElement('font');
      markModel.id = 'highlight';
      markModel.setAttribute('color', '#FFFFFF');
      markModel.style.backgroundColor = '#000080';
    }
    var mark = markModel.cloneNode(false);
    mark.setAttribute('name', String(name));
    return mark;
  }

  function findWords(requestId, payload) {
    var options = null;
    try { options = JSON.parse(payload); } catch (e) {}
    var terms = null;
    try {
      terms = options && Array.isArray(options.t) ? termsPattern(options.t, options.w === 1, options.c === 1) : null;
    } catch (e) {
      options = null;  // a term the pattern cannot take
    }
    if (!options || !Array.isArray(options.t) || !document.body || document.body.tagName !== 'BODY') {
      send('fail', requestId, key + '|not possible in this document');
      return;
    }
    unmark();
    var serial = finding;
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
      acceptNode: function (node) {
        if (node.nodeType === 3) return NodeFilter.FILTER_ACCEPT;
        var marked = node.tagName === 'FONT' && node.id === 'highlight';
        return MARKED_OUT[node.tagName] || marked ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_SKIP;
      }
    });
    var foundIndex = Object.create(null);
    var foundCount = 0;
    // The hits found so far, by text node: the page is changed only once
    // the search is over, so nothing is laid out again between slices.
    var found = [];

    // The hits of one text node: [start, end, name] each, in order.
    function scanNode(text, names, fresh) {
      var pattern = terms.regex, floor = 0, pieces = [], match;
      pattern.lastIndex = 0;
      while ((match = pattern.exec(text)) !== null) {
        var at = match.index, end = at + match[0].length;
        if (end === at) { pattern.lastIndex = at + 1; continue; }
        var group = 1;
        while (group < match.length && match[group] === undefined) group++;
        var whole = terms.whole[group - 1];
        var wordStart = at, wordEnd = end;
        while (wordStart > floor && WORD_CHAR.test(text.charAt(wordStart - 1))) wordStart--;
        while (wordEnd < text.length && WORD_CHAR.test(text.charAt(wordEnd))) wordEnd++;
        var word = text.substring(wordStart, wordEnd);
        var name = foundIndex[word];
        if (name === undefined) {
          name = foundIndex[word] = foundCount++;
          fresh.push(word);
        }
        names.push(String(name));
        var spanEnd = whole ? end : wordEnd;
        pieces.push([whole ? at : wordStart, spanEnd, name]);
        floor = spanEnd;
        pattern.lastIndex = whole ? end + 1 : wordEnd;
      }
      return pieces;
    }

    // One text node's hits wrapped in marks: the node gives way to its
    // pieces in one change.
    function markNode(node, text, pieces) {
      var pieceNodes = document.createDocumentFragment(), at = 0;
      for (var p = 0; p < pieces.length; p++) {
        if (pieces[p][0] > at) pieceNodes.appendChild(document.createTextNode(text.substring(at, pieces[p][0])));
        var mark = makeMark(pieces[p][2]);
        mark.appendChild(document.createTextNode(text.substring(pieces[p][0], pieces[p][1])));
        pieceNodes.appendChild(mark);
        hits.push(mark);
        at = pieces[p][1];
      }
      if (at < text.length) pieceNodes.appendChild(document.createTextNode(text.substring(at)));
      node.parentNode.replaceChild(pieceNodes, node);
    }

    function slice() {
      if (serial !== finding) {
        send('fail', requestId, key + '|another search came first');
        return;
      }
      var fresh = [], names = [], node = null;
      var start = performance.now();
      while (terms && (node = walker.nextNode()) !== null) {
        var pieces = scanNode(node.data, names, fresh);
        if (pieces.length) found.push([node, node.data, pieces]);
        if (performance.now() - start >= SLICE_MS) break;
      }
      if (node === null) {
        // A node the page changed meanwhile is left as it is. The answer
        // names the marks before they are made: it travels to the program
        // while they are made, and no call of the program's can come
        // between, since this task makes them all.
        var made = [], marked = [];
        for (var i = 0; i < found.length; i++) {
          var held = found[i];
          if (!held[0].parentNode || held[0].data !== held[1]) continue;
          marked.push(held);
          for (var p = 0; p < held[2].length; p++) made.push(String(held[2][p][2]));
        }
        send('answer', requestId, key + '|' + JSON.stringify({f: fresh, n: names, m: made}));
        for (var m = 0; m < marked.length; m++) markNode(marked[m][0], marked[m][1], marked[m][2]);
        return;
      }
      if (names.length) send('part', requestId, key + '|' + JSON.stringify({f: fresh, n: names}));
      nextTurn(slice);
    }
    slice();
  }

  // Runs `work` in a task of its own, the page's own tasks and its drawing
  // having their turns before it. Not by setTimeout, which the engine holds
  // back 4 ms each time past a few nested calls: a search of many slices
  // would spend a third of its time waiting.
  var turns = null, turnQueue = [];
  function nextTurn(work) {
    if (!turns) {
      turns = new MessageChannel();
      turns.port1.onmessage = function () {
        var due = turnQueue.shift();
        if (due) due();
      };
    }
    turnQueue.push(work);
    turns.port2.postMessage(0);
  }

  // Takes every keyword mark out of the document, its text staying.
  function unmark() {
    finding++;
    hits = [];
    currentHit = null;
    var marks = document.querySelectorAll('font[id="highlight"]');
    var parents = new Set();
    for (var i = 0; i < marks.length; i++) {
      var mark = marks[i], parent = mark.parentNode;
      if (!parent) continue;
      while (mark.firstChild) parent.insertBefore(mark.firstChild, mark);
      parent.removeChild(mark);
      parents.add(parent);
    }
    parents.forEach(function (parent) { parent.normalize(); });
  }

  // The snippet pages are the program's own: their commands work only in a
  // frame under this base, and only our commands work there.
  var SNIPPET_PAGES = 'corvallumen://snippets/';

  function onSnippetPage() {
    return location.href.substring(0, SNIPPET_PAGES.length).toLowerCase() === SNIPPET_PAGES;
  }

  // The first SPAN of class "snippet" whose id is the number `id`.
  function snippetSpan(id) {
    var spans = document.getElementsByTagName('span');
    for (var i = 0; i < spans.length; i++) {
      var own = (spans[i].getAttribute('id') || '').trim();
      if ((spans[i].getAttribute('class') || '').toLowerCase() === 'snippet' && /^-?[0-9]+$/.test(own) &&
          Number(own) === Number(id))
        return spans[i];
    }
    return null;
  }

  // The snippet cells of an update; true once all three were set.
  function updateSnippet(parts) {
    var span = snippetSpan(parts.id);
    if (!span) return false;
    var done = {};
    var count = 0;
    var inside = span.getElementsByTagName('*');
    for (var i = 0; i < inside.length && count < 3; i++) {
      var cell = inside[i];
      var kind = (cell.getAttribute('class') || '').toLowerCase();
      if (done[kind] || (kind !== 'snippetlink' && kind !== 'snippetinfo' && kind !== 'snippetnote')) continue;
      if (kind === 'snippetlink') {
        if (cell.firstElementChild) cell.firstElementChild.textContent = String(parts.title || '');
        else cell.innerHTML = String(parts.link || '');
      } else {
        cell.innerHTML = String((kind === 'snippetinfo' ? parts.info : parts.note) || '');
      }
      done[kind] = true;
      count++;
    }
    return count === 3;
  }

  // The element's rectangle in the top page, through the frames above it.
  function rectangle(id) {
    var element = document.getElementById(id);
    if (!element) return null;
    var box = element.getBoundingClientRect();
    var x = box.left, y = box.top;
    for (var w = window; w !== window.top; w = w.parent) {
      var holder = null;
      try { holder = w.frameElement; } catch (e) {}
      if (!holder) return null;
      var place = holder.getBoundingClientRect();
      x += place.left + holder.clientLeft;
      y += place.top + holder.clientTop;
    }
    return JSON.stringify({x: Math.round(x), y: Math.round(y), w: Math.round(box.width), h: Math.round(box.height)});
  }

  // The snippet pages' commands; null when one cannot do its job.
  function snippetCommand(command, payload) {
    if (!onSnippetPage()) return null;
    var body = document.body;
    if (command === 'snipcategory') return body && body.tagName === 'BODY' ? body.getAttribute('id') || '' : null;
    if (command === 'snipmark') {
      var cells = document.getElementsByTagName('td');
      for (var i = 0; i < cells.length; i++)
        cells[i].setAttribute('bgcolor', cells[i].getAttribute('id') === payload ? '#C0FFC0' : '#FFFFFF');
      return '';
    }
    if (command === 'snipscroll' || command === 'snipremove') {
      var span = snippetSpan(payload);
      if (!span || !span.parentNode) return null;
      if (command === 'snipscroll') span.scrollIntoView(true);
      else span.parentNode.removeChild(span);
      return '';
    }
    if (command === 'snipupdate') {
      var parts;
      try { parts = JSON.parse(payload); } catch (e) { return null; }
      return parts && typeof parts === 'object' && updateSnippet(parts) ? '' : null;
    }
    if (command === 'snipgo') {
      if (payload.substring(0, SNIPPET_PAGES.length).toLowerCase() !== SNIPPET_PAGES) return null;
      location.href = payload;
      return '';
    }
    if (command === 'sniprect') return rectangle(payload);
    return null;
  }

  // A click of the user's on a command picture of a snippet page.
  function pictureClick(event) {
    if (!event.isTrusted || !onSnippetPage()) return;
    var element = document.elementFromPoint(event.clientX, event.clientY) || event.target;
    if (!element || element.nodeType !== 1) return;
    if ((element.getAttribute('name') || '').toLowerCase() !== 'snippetid') return;
    var id = element.getAttribute('id') || '';
    if (id && id.length <= 256) send('pick', key, id);
  }

  function answer(command, requestId, payload) {
    var text;
    if (command.substring(0, 4) === 'snip') {
      text = snippetCommand(command, typeof payload === 'string' ? payload : '');
      if (text === null) {
        send('fail', requestId, key + '|not possible in this document');
        return;
      }
    } else if (command === 'findwords') {
      findWords(requestId, typeof payload === 'string' ? payload : '');
      return;
    } else if (command === 'unmark') {
      unmark();
      text = '';
    } else if (command === 'setbody' || command === 'hits' || command === 'markhit') {
      text = change(command, typeof payload === 'string' ? payload : '');
      if (text === null) {
        send('fail', requestId, key + '|not possible in this document');
        return;
      }
    } else if (command === 'body') {
      text = (document.body || document.documentElement).outerHTML;
    } else if (command === 'html') {
      var doctype = document.doctype ? '<!DOCTYPE ' + document.doctype.name + '>\n' : '';
      text = doctype + document.documentElement.outerHTML;
    } else if (command === 'text') {
      text = document.body ? document.body.innerText : '';
    } else if (command === 'selection') {
      text = JSON.stringify(selectedRange());
    } else {
      send('fail', requestId, key + '|unknown command');
      return;
    }
    send('answer', requestId, key + '|' + text);
  }

  // Runs a call meant for this frame, or passes it down to the child frames.
  // A payload (page HTML of ours) travels with the call, and every frame
  // script stops such a message before the page's own listeners see it.
  function run(command, requestId, payload) {
    if (typeof command !== 'string' || typeof requestId !== 'string') return;
    if (requestId.substring(0, requestId.lastIndexOf('.')) === key) {
      answer(command, requestId, payload);
      return;
    }
    var message = {cvc: command, cvr: requestId};
    if (typeof payload === 'string') message.cvp = payload;
    for (var i = 0; i < window.frames.length; i++) {
      try { window.frames[i].postMessage(message, '*'); } catch (e) {}
    }
  }

  function childPosition(source) {
    for (var i = 0; i < window.frames.length; i++)
      if (window.frames[i] === source) return i;
    return -1;
  }

  function childHolder(source) {
    var holders = document.querySelectorAll('iframe,frame');
    for (var i = 0; i < holders.length; i++)
      if (holders[i].contentWindow === source) return holders[i].tagName;
    return '';
  }

  function contextReport(event) {
    if (!event.isTrusted) return;
    var area = null, link = null, image = null, map = null;
    for (var node = event.target; node && node.nodeType === 1; node = node.parentNode) {
      var tag = node.tagName;
      if (tag === 'AREA' && !area) area = node;
      else if (tag === 'A' && !link && node.getAttribute('href')) link = node;
      else if (tag === 'IMG' && !image) image = node;
      else if (tag === 'MAP' && !map) map = node;
    }
    if (area && !map) map = area.parentNode && area.parentNode.tagName === 'MAP' ? area.parentNode : null;
    if (map && !image) {
      var name = (map.getAttribute('name') || '').toLowerCase();
      var images = document.getElementsByTagName('img');
      for (var i = 0; i < images.length && !image; i++) {
        var use = (images[i].getAttribute('usemap') || '').toLowerCase();
        if (name && (use === '#' + name || use === name)) image = images[i];
      }
    }
    var facts = {href: '', text: '', img: image ? image.src : '', alt: '', area: 0};
    if (area) {
      facts.href = area.href;
      facts.text = area.getAttribute('alt') || '';
      facts.alt = facts.text;
      facts.area = 1;
    } else if (link) {
      facts.href = link.href;
      facts.text = (link.innerText || '').trim();
    }
    send('ctx', key, JSON.stringify(facts));
  }

  window.addEventListener('message', function (event) {
    var data = event.data;
    if (!data || typeof data !== 'object') return;
    if (typeof data.cvc === 'string' && 'cvp' in data) event.stopImmediatePropagation();
    if (data.cvq === 1) {
      // A child frame asks for its parent's key and its own position.
      var position = childPosition(event.source);
      if (position >= 0)
        event.source.postMessage({cvk: key, cvi: position, cvh: childHolder(event.source)}, '*');
    } else if (typeof data.cvk === 'string' && !isTop && parentKey === null && event.source === window.parent) {
      parentKey = data.cvk;
      index = typeof data.cvi === 'number' ? data.cvi : -1;
      holder = typeof data.cvh === 'string' ? data.cvh : '';
      report();
    } else if (typeof data.cvc === 'string' && !isTop && event.source === window.parent) {
      run(data.cvc, data.cvr, data.cvp);
    }
  }, true);

  if (!isTop) {
    var attempts = 0;
    (function askParent() {
      if (parentKey !== null || attempts++ >= 50) return;
      try { window.parent.postMessage({cvq: 1}, '*'); } catch (e) {}
      setTimeout(askParent, 100);
    })();
  }

  document.addEventListener('DOMContentLoaded', function () {
    report();
    var title = document.querySelector('title');
    if (title) new MutationObserver(report).observe(title, {childList: true, characterData: true, subtree: true});
  }, true);
  window.addEventListener('load', report, true);
  window.addEventListener('pagehide', function () { send('gone', key, ''); }, true);
  window.addEventListener('focus', function () { send('focus', key, ''); });
  document.addEventListener('selectionchange', function () {
    if (!selectionTimer) selectionTimer = setTimeout(reportSelection, 30);
  }, true);
  document.addEventListener('contextmenu', contextReport, true);
  document.addEventListener('click', pictureClick, true);

  Object.defineProperty(window, '__corvallumenAgent', {value: {run: run}});
  report();
})();
