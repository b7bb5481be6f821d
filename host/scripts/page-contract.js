// Which of the page elements the host relies on (pagecontract.h lists them
// and why) the written page lacks. Called with [{kind, name}], kind "form"
// (a form by name), "id" (an element by id) or "field" (a field of myform
// by name); answers the names of those missing.
(function (required) {
    var form = document.querySelector("form[name=myform]");
    return required.filter(function (element) {
        switch (element.kind) {
        case "form":
            return !document.querySelector("form[name=" + element.name + "]");
        case "id":
            return !document.getElementById(element.name);
        default:
            // Without the form, its absence is what there is to say.
            return form && !form.elements.namedItem(element.name);
        }
    }).map(function (element) { return element.name; });
})
