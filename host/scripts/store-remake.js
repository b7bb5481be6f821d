// A store the page made, made again with other store options: its code and
// the preview form's body, as the page would post it (line breaks as CR LF,
// form-encoded). Runs in the builder page's host world, where
// store-extras.js has defined quendlyStoreExtras.
(function (store, options) {
    var made = quendlyStoreExtras(store, options);
    var body = new URLSearchParams();
    body.append("preview", made.preview.replace(/\r\n|\r|\n/g, "\r\n"));
    return {code: made.code, body: body.toString()};
})
