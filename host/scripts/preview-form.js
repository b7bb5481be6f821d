// The preview form's post, taken as the page submits it: the engine builds
// the form's entries and hands them to `formdata` listeners before it
// sends them, so the host gets the preview code the page would send and
// opens the preview itself, named after the store's keyword; with it goes
// the store the code was made from, so that the preview can be made again
// with other store options. Line breaks reach the host as LF, whatever the
// field held. Runs in the host's world, so nothing the page defines takes
// part.
(function () {
    var form = document.querySelector("form[name=previewform]");
    form.addEventListener("formdata", function (event) {
        var code = event.formData.get("preview");
        var keyword = document.querySelector("form[name=myform]");
        keyword = keyword && keyword.elements.namedItem("primarykey");
        var made = window.quendlyStoreOptions && quendlyStoreOptions.take();
        quendlyHost.previewSubmitted(form.action, String(code === null ? "" : code).replace(/\r\n|\r/g, "\n"),
                                     keyword ? String(keyword.value) : "",
                                     made && made.store ? Object.assign({options: made.options}, made.store) : {});
    });
    // A press of Preview, whose handler only posts the form: posted to a new
    // window, the engine would make the window and drop it again once the
    // host refuses it, some ten milliseconds of work while the preview
    // starts. The host takes the press before the page does and gathers the
    // form's entries as a post would, which hands them to the listener above.
    // On the button itself, capturing: the engine runs a target's capturing
    // listeners before its others, the page's handler among them, and every
    // other press (Generate's, each time) stays out of this world.
    var button = document.querySelector("form[name=myform] input[name=PB]");
    if (button) {
        button.addEventListener("click", function (event) {
            event.stopImmediatePropagation();
            event.preventDefault();
            new FormData(form);
        }, true);
    }
})
