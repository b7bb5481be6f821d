// What a visitor will see of each widget. A widget whose script or frame
// fails is judged at once: its host cannot be reached, its certificate was
// refused (only the program's own window can tell that apart, and marks the
// refused hosts on the root element), or its host answered with an error.
// The others are judged once the page has loaded and they have had a few
// seconds to draw: shown, or ran and drew nothing. Where a widget is missing,
// a box in its place says which and why (and, where the store has a plain
// link under the widget, that the visitor has that). What the store adds
// besides its widgets is not taken for a widget's drawing. The states go on
// the root element as JSON.
// Called with how long (ms) a widget has to draw after the page's load, and,
// where the program's own window runs it in its host world, a token: then it
// judges alone, tells the window each set of states on the console behind
// the token and leaves the page as it is. The page's own copy and anything
// the page writes cannot reach that world, so what the window says of a
// widget is what the program saw, not what the page claims.
(function (drawWait, token) {
  "use strict";
  var root = document.documentElement;
  var results = {};
  var judgedAll = false;
  // Where the window runs the check, the engine tells it (in its world) each
  // host whose certificate it refused.
  var refusedHosts = [];
  if (token)
    window.quendlyCertificateRefused = function (host) {
      if (refusedHosts.indexOf(host) < 0) refusedHosts.push(host);
      if (judgedAll) show();
    };

  function widgetOf(element) {
    var src = element.getAttribute("src") || "";
    if (element.tagName === "SCRIPT") {
      if (/\/files\/js\/min\/ebay_activeContent|\/cb\?/.test(src))
        return { id: "ebay", name: "The eBay listing widget" };
      var amazon = /\/20070822\/(US|GB|DE|FR)\/js\/AmazonWidgets\.js/.exec(src);
      if (amazon) return { id: "amazon-" + amazon[1], name: "The Amazon search widget" };
    } else if (element.tagName === "IFRAME" && /\/e\/cm\?/.test(src)) {
      return { id: "amazon-CA", name: "The Amazon search widget" };
    }
    return null;
  }

  function hostOf(url) {
    return url.replace(/^[a-z]+:\/\/([^\/?#]*).*$/i, "$1");
  }

  // The widgets in the page, in document order, each with its resources.
  function widgets() {
    var found = [];
    var byId = {};
    var elements = document.querySelectorAll("script[src], iframe[src]");
    for (var i = 0; i < elements.length; ++i) {
      var kind = widgetOf(elements[i]);
      if (!kind) continue;
      var widget = byId[kind.id];
      if (!widget) {
        widget = byId[kind.id] = { id: kind.id, name: kind.name, resources: [] };
        found.push(widget);
      }
      widget.resources.push(elements[i]);
    }
    return found;
  }

  // Whether anything answers at the address at all: a browser hides why a
  // script or frame failed, but a fetch that gets any answer, an error
  // status included, resolves, and one that reaches nobody rejects.
  function answers(url) {
    return fetch(url, { mode: "no-cors", credentials: "omit", cache: "no-store" })
      .then(function () { return true; }, function () { return false; });
  }

  // What a widget drew stands after its last resource and before the next
  // widget's first: drawn means some element there takes up room.
  function drew(widget, next) {
    var last = widget.resources[widget.resources.length - 1];
    var stop = next ? next.resources[0] : null;
    var all = document.body ? document.body.getElementsByTagName("*") : [];
    for (var i = 0; i < all.length; ++i) {
      var element = all[i];
      if (!(last.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING)) continue;
      if (stop && !(stop.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_PRECEDING)) break;
      if (/^(SCRIPT|STYLE|NOSCRIPT)$/.test(element.tagName) || element.hasAttribute("data-widget-state")
          || element.closest("[data-store-links], [data-store-disclosure]")) continue;
      var box = element.getBoundingClientRect();
      if (box.width > 0 && box.height > 0) return true;
    }
    return false;
  }

  function text(result, state) {
    var what = result.frame ? "frame" : "script";
    var name = result.name;
    switch (state) {
    case "unreachable":
      return name + " cannot be shown: its " + what + " could not be loaded from " + result.host
        + ". Check the connection to the Internet and try the preview again.";
    case "certificate":
      return name + " cannot be shown: the certificate of " + result.host + " was refused, so its " + what
        + " was not loaded. Visitors' browsers refuse it too.";
    case "refused":
      return name + " cannot be shown: " + result.host + " answered with an error instead of its " + what
        + ". The service may have moved or retired the widget.";
    default:
      return name + " shows nothing: its script ran but drew nothing within " + drawWait / 1000
        + " seconds. The service may have retired the widget, or not accepted the IDs or keyword.";
    }
  }

  function show() {
    var refused = token ? refusedHosts : (root.getAttribute("data-certificate-refused") || "").split(" ");
    var states = [];
    var done = judgedAll;
    widgets().forEach(function (widget) {
      var result = results[widget.id];
      if (!result || result.pending) {
        done = false;
        return;
      }
      var state = result.state === "unreachable" && refused.indexOf(result.host) >= 0 ? "certificate" : result.state;
      states.push({ widget: widget.id, state: state });
      if (state === "shown" || token) return;
      if (!result.box) {
        result.box = document.createElement("div");
        result.box.style.cssText = "width:510px;box-sizing:border-box;margin:8px auto;padding:16px;"
          + "border:1px dashed #999;background:#F7F7F7;color:#333;font:13px sans-serif;text-align:left";
        var first = widget.resources[0];
        first.parentNode.insertBefore(result.box, first);
      }
      result.box.setAttribute("data-widget-state", state);
      var links = document.querySelector("[data-store-links=" + (widget.id === "ebay" ? "ebay" : "amazon") + "]");
      result.box.textContent = text(result, state) + (links ? " Visitors see the plain link below it instead." : "");
      // Tab reaches the box, and a reader reads it where the widget would be.
      result.box.setAttribute("tabindex", "0");
      result.box.setAttribute("role", "note");
      result.box.setAttribute("aria-label", result.box.textContent);
    });
    var found = JSON.stringify({ done: done, widgets: states });
    if (!token)
      root.setAttribute("data-widget-states", found);
    else if (found !== told)
      console.debug(token + JSON.stringify({ kind: "widgets", states: (told = found) }));
  }
  var told = null;

  function settle(widget, element, state) {
    results[widget.id] = { state: state, name: widget.name, frame: element.tagName === "IFRAME",
                           host: hostOf(element.src) };
  }

  // On the window, capturing: the first to hear of a failed script, before
  // anything of the page's own can keep the event from going on.
  window.addEventListener("error", function (event) {
    var element = event.target;
    var widget = element && element.tagName === "SCRIPT" && widgetOf(element);
    if (!widget || results[widget.id]) return;
    results[widget.id] = { pending: true };
    answers(element.src).then(function (answered) {
      settle(widget, element, answered ? "refused" : "unreachable");
      show();
    });
  }, true);

  window.addEventListener("load", function () {
    setTimeout(function () {
      var list = widgets();
      Promise.all(list.map(function (widget, i) {
        if (results[widget.id]) return null;
        var first = widget.resources[0];
        // A frame's document is its own site's: that its host answered is
        // what the page can know.
        if (first.tagName === "IFRAME")
          return answers(first.src).then(function (answered) {
            settle(widget, first, answered ? "shown" : "unreachable");
          });
        settle(widget, first, drew(widget, list[i + 1]) ? "shown" : "empty");
        return null;
      })).then(function () {
        judgedAll = true;
        show();
        // The program marks a refused certificate as the engine reports it,
        // which may be after the widget was judged.
        if (!token)
          new MutationObserver(show).observe(root, { attributes: true, attributeFilter: ["data-certificate-refused"] });
      });
    }, drawWait);
  });
})
