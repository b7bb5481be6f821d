// A store the page made, made again with other store options: its code and
// its preview code (line breaks as LF, as the preview form hands them on).
// Runs in the builder page's host world, where store-extras.js has defined
// quendlyStoreExtras.
(function (store, options) {
    var made = quendlyStoreExtras(store, options);
    return {code: made.code, preview: made.preview.replace(/\r\n|\r/g, "\n")};
})
