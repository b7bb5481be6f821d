// The preview form's post, taken as the page submits it: the engine builds
// the form's entries and hands them to `formdata` listeners before it
// sends them, so the host gets the body exactly as the engine would post it
// (line breaks as CR LF, UTF-8) and opens the preview itself, named after
// the store's keyword; with it goes the store the code was made from, so
// that the preview can be made again with other store options. Runs in the
// host's world, so nothing the page defines takes part.
(function () {
    var form = document.querySelector("form[name=previewform]");
    form.addEventListener("formdata", function (event) {
        var body = new URLSearchParams();
        event.formData.forEach(function (value, name) {
            body.append(name, String(value).replace(/\r\n|\r|\n/g, "\r\n"));
        });
        var keyword = document.querySelector("form[name=myform]");
        keyword = keyword && keyword.elements.namedItem("primarykey");
        var made = window.quendlyStoreOptions && quendlyStoreOptions.take();
        quendlyHost.previewSubmitted(form.action, body.toString(), keyword ? String(keyword.value) : "",
                                     made && made.store ? Object.assign({options: made.options}, made.store) : {});
    });
})
