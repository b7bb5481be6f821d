// The preview form as the engine sends it (line breaks as CR LF, UTF-8), read
// in a world of the host's own so that nothing the page defines takes part.
(function () {
    var form = document.querySelector("form[name=previewform]");
    if (!form)
        return null;
    var body = new URLSearchParams();
    new FormData(form).forEach(function (value, name) {
        body.append(name, String(value).replace(/\r\n|\r|\n/g, "\r\n"));
    });
    return [form.action, body.toString()];
})()
