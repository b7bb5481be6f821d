// Shim scroll-attribute (host/core/workarounds.h): the body's scroll attribute, which the engine ignores.
// Hiding the root element's overflow takes away the document's own scroll
// bars and leaves those of its text areas; the style sheet is adopted, so the
// page's text and elements stay as written. Called with true to hide them.
(function (hide) {
    if (!window.quendlyNoScroll) {
        window.quendlyNoScroll = new CSSStyleSheet();
        window.quendlyNoScroll.replaceSync("html { overflow: hidden !important; }");
    }
    var others = document.adoptedStyleSheets.filter(function (s) { return s !== window.quendlyNoScroll; });
    document.adoptedStyleSheets = hide ? others.concat([window.quendlyNoScroll]) : others;
})
