(function () {
  var shown = {};
  function widgetName(src) {
    if (/\/AmazonWidgets\.js/.test(src)) return "The Amazon search widget";
    if (/ebay_activeContent|\/cb\?/.test(src)) return "The eBay listing widget";
    return "A widget";
  }
  window.addEventListener("error", function (event) {
    var script = event.target;
    if (!script || script.tagName !== "SCRIPT" || !script.src || !script.parentNode) return;
    var host = script.src.replace(/^[a-z]+:\/\/([^\/?#]*).*$/i, "$1");
    var name = widgetName(script.src);
    if (shown[name + " " + host]) return;
    shown[name + " " + host] = true;
    var box = document.createElement("div");
    box.setAttribute("data-unreachable-widget", name);
    box.style.cssText = "width:510px;box-sizing:border-box;margin:8px auto;padding:16px;border:1px dashed #999;"
      + "background:#F7F7F7;color:#333;font:13px sans-serif;text-align:left";
    box.textContent = name + " cannot be shown: its script could not be loaded from " + host
      + ". Check the connection to the Internet and try the preview again.";
    script.parentNode.insertBefore(box, script);
  }, true);
})();
