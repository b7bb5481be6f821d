function changecat()
{
    var Countries, MyCountry;
    ThisCountry = document.getElementById("country").selectedIndex;
    Countries = document.getElementById("country");
    MyCountry = Countries[ThisCountry].value;
    if (MyCountry == "US")
    {
        document.getElementById("ukcat").style.visibility = "hidden";
        document.getElementById("cacat").style.visibility = "hidden";
        document.getElementById("aucat").style.visibility = "hidden";
        document.getElementById("uscat").style.visibility = "visible";
    }
    if (MyCountry == "UK" || MyCountry == "FR" || MyCountry == "DE")
    {
        document.getElementById("uscat").style.visibility = "hidden";
        document.getElementById("cacat").style.visibility = "hidden";
        document.getElementById("aucat").style.visibility = "hidden";
        document.getElementById("ukcat").style.visibility = "visible";
    }
    if (MyCountry == "CA")
    {
        document.getElementById("uscat").style.visibility = "hidden";
        document.getElementById("ukcat").style.visibility = "hidden";
        document.getElementById("aucat").style.visibility = "hidden";
        document.getElementById("cacat").style.visibility = "visible";
    }
    if (MyCountry == "AU")
    {
        document.getElementById("uscat").style.visibility = "hidden";
        document.getElementById("ukcat").style.visibility = "hidden";
        document.getElementById("cacat").style.visibility = "hidden";
        document.getElementById("aucat").style.visibility = "visible";
    }
}

//

function changeamazoncat()
{
    var AmCountries, AmazonCountry;
    AmCountry = document.getElementById("amazoncountry").selectedIndex;
    AmCountries = document.getElementById("amazoncountry");
    AmazonCountry = AmCountries[AmCountry].value;
    if (AmazonCountry == "US")
    {
        document.getElementById("ukamzcat").style.visibility = "hidden";
        document.getElementById("deamzcat").style.visibility = "hidden";
        document.getElementById("framzcat").style.visibility = "hidden";
        document.getElementById("caamzcat").style.visibility = "hidden";
        document.getElementById("usamzcat").style.visibility = "visible";
    }
    if (AmazonCountry == "GB")
    {
        document.getElementById("usamzcat").style.visibility = "hidden";
        document.getElementById("deamzcat").style.visibility = "hidden";
        document.getElementById("framzcat").style.visibility = "hidden";
        document.getElementById("caamzcat").style.visibility = "hidden";
        document.getElementById("ukamzcat").style.visibility = "visible";
    }
    if (AmazonCountry == "DE")
    {
        document.getElementById("usamzcat").style.visibility = "hidden";
        document.getElementById("ukamzcat").style.visibility = "hidden";
        document.getElementById("framzcat").style.visibility = "hidden";
        document.getElementById("caamzcat").style.visibility = "hidden";
        document.getElementById("deamzcat").style.visibility = "visible";
    }
    if (AmazonCountry == "FR")
    {
        document.getElementById("usamzcat").style.visibility = "hidden";
        document.getElementById("ukamzcat").style.visibility = "hidden";
        document.getElementById("deamzcat").style.visibility = "hidden";
        document.getElementById("caamzcat").style.visibility = "hidden";
        document.getElementById("framzcat").style.visibility = "visible";
    }
    if (AmazonCountry == "CA")
    {
        document.getElementById("usamzcat").style.visibility = "hidden";
        document.getElementById("ukamzcat").style.visibility = "hidden";
        document.getElementById("deamzcat").style.visibility = "hidden";
        document.getElementById("framzcat").style.visibility = "hidden";
        document.getElementById("caamzcat").style.visibility = "visible";
    }
}

//----------------

function generatecode()
{
    // Every user value is encoded for the place it goes, so that no quote,
    // ampersand, angle bracket or "$" of a keyword or ID can end its string,
    // split its query or open an element. A hyphen that would start one of the
    // five escape tokens is encoded too, so that turning the tokens of the
    // template into characters never reaches into a value.
    function inaddress(Text)
    {
        var Out = "", Ch, Code, Next, i;
        for (i = 0; i < Text.length; i++)
        {
            Ch = Text.charAt(i);
            Code = Text.charCodeAt(i);
            if (/[A-Za-z0-9_.~ -]/.test(Ch))
            {
                Out = Out + Ch;
                continue;
            }
            if (Code >= 0xD800 && Code <= 0xDBFF && i + 1 < Text.length)
            {
                Next = Text.charCodeAt(i + 1);
                if (Next >= 0xDC00 && Next <= 0xDFFF)
                {
                    Out = Out + encodeURIComponent(Text.substr(i, 2));
                    i++;
                    continue;
                }
            }
            if (Code >= 0xD800 && Code <= 0xDFFF)
            {
                Out = Out + "%EF%BF%BD";
                continue;
            }
            if (Code < 0x80)
            {
                Out = Out + "%" + (Code < 16 ? "0" : "") + Code.toString(16).toUpperCase();
                continue;
            }
            Out = Out + encodeURIComponent(Ch);
        }
        return Out.replace(/-(?=LllL|GggG|DddD|SssS|ScpT)/g, "%2D");
    }
    function instring(Text)
    {
        var Escapes = {"\\": "\\\\", "'": "\\'", "<": "\\x3C", "\n": "\\n", "\r": "\\r", "\u2028": "\\u2028", "\u2029": "\\u2029", "\x00": "\\x00"};
        // A NUL or a lone surrogate would not survive the HTML parser or a
        // UTF-8 file; as escapes they reach the widget exactly.
        return Text.replace(/[\\'<\n\r\u2028\u2029\x00]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, function (Ch) {
            return Escapes[Ch] || "\\u" + Ch.charCodeAt(0).toString(16).toUpperCase();
        }).replace(/-(?=LllL|GggG|DddD|SssS|ScpT)/g, "\\x2D");
    }
    function intitle(Text)
    {
        // A title cannot hold a NUL or a lone surrogate; both read as U+FFFD.
        return Text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/\x00|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, "\uFFFD");
    }
    // Fills each placeholder token at its first occurrence in one pass over the
    // template, so a value is inserted literally and never searched for tokens.
    function fill(Template, Values)
    {
        return Template.replace(/-(PRGID|CAMPID|CATID|KEY|HEIGHT|COUNTRYID|COUNTRYURL|AMZID|ROWS)-/g, function (Token) {
            var Value;
            if (!Values.hasOwnProperty(Token)) return Token;
            Value = String(Values[Token]);
            delete Values[Token];
            return Value;
        });
    }
    // Turns the escape tokens into their characters in one pass from left to
    // right: a template's hyphen that ends one token is never read again as
    // the start of another, so a value may begin or end with a token's name.
    function untoken(Code)
    {
        var Escapes = {"LllL": "<", "GggG": ">", "DddD": "\"", "SssS": "'", "ScpT": "script"};
        return Code.replace(/-(LllL|GggG|DddD|SssS|ScpT)-/g, function (Token, Name) { return Escapes[Name]; });
    }

    GeneratedHtmlCode = "";
    MyPrimarykey = document.myform.primarykey.value;
    if (MyPrimarykey.length < 3)
    {
        alert("Enter Primary Keyword");
        document.myform.primarykey.value = "";
        document.myform.primarykey.focus();
        return false;
    }
    MyCountry = document.myform.country.value;
    MyEbayCampID = document.myform.ebaycamp.value;
    MyEbayCode = document.myform.EbayCode.value;
    AmazonCountry = document.myform.amazoncountry.value;
    MyAmazonID = document.myform.amazonid.value;
    MyAmazonCode = document.myform.AmazonCode.value;
    if (MyCountry == "US") { $MyCat = document.myform.uscat.value; $PrgID = 1; }
    if (MyCountry == "UK") { $MyCat = document.myform.ukcat.value; $PrgID = 15; }
    if (MyCountry == "CA") { $MyCat = document.myform.cacat.value; $PrgID = 7; }
    if (MyCountry == "AU") { $MyCat = document.myform.aucat.value; $PrgID = 4; }
    if (MyCountry == "FR") { $MyCat = document.myform.ukcat.value; $PrgID = 10; }
    if (MyCountry == "DE") { $MyCat = document.myform.ukcat.value; $PrgID = 11; }
    MyPrimarykey = inaddress(MyPrimarykey).replace(/ /g, "+");
    StoreType = document.myform.storetype.value;
    if (StoreType == "ebayamazon" || StoreType == "amazonebay") { $MyHeight = "550"; } else { $MyHeight = "790"; }
    MyEbayCode = fill(MyEbayCode, {"-PRGID-": $PrgID, "-CAMPID-": inaddress(MyEbayCampID), "-CATID-": $MyCat, "-KEY-": MyPrimarykey, "-HEIGHT-": $MyHeight});
    EbayPreviewCode = MyEbayCode;
    MyEbayCode = untoken(MyEbayCode);
    if (AmazonCountry == "US") { AmzURL = "https://@{AmazonWidgetHostUS}/20070822/US/js/AmazonWidgets.js"; MyAmzCat = document.myform.usamzcat.value; }
    if (AmazonCountry == "GB") { AmzURL = "https://@{AmazonWidgetHostGB}/20070822/GB/js/AmazonWidgets.js"; MyAmzCat = document.myform.ukamzcat.value; }
    if (AmazonCountry == "DE") { AmzURL = "https://@{AmazonWidgetHostDE}/20070822/DE/js/AmazonWidgets.js"; MyAmzCat = document.myform.deamzcat.value; }
    if (AmazonCountry == "CA") { AmzURL = ""; MyAmzCat = document.myform.caamzcat.value; }
    if (AmazonCountry == "FR") { AmzURL = "https://@{AmazonWidgetHostFR}/20070822/FR/js/AmazonWidgets.js"; MyAmzCat = document.myform.framzcat.value; }
    if (StoreType == "ebayamazon" || StoreType == "amazonebay") { AmzRows = 3; } else { AmzRows = 6; }
    MyPrimarykey = document.myform.primarykey.value;
    if (AmazonCountry == "CA")
    {
        MyAmazonCode = document.myform.AmazonCode2.value;
        MyAmazonCode = fill(MyAmazonCode, {"-AMZID-": inaddress(MyAmazonID), "-CATID-": MyAmzCat, "-KEY-": inaddress(MyPrimarykey)});
    }
    else
    {
        MyAmazonCode = fill(MyAmazonCode, {"-COUNTRYID-": AmazonCountry, "-COUNTRYURL-": AmzURL, "-AMZID-": instring(MyAmazonID), "-CATID-": MyAmzCat, "-KEY-": instring(MyPrimarykey), "-ROWS-": AmzRows});
    }
    AmazonPreviewCode = MyAmazonCode;
    MyAmazonCode = untoken(MyAmazonCode);
    MyAmazonCode = MyAmazonCode.replace("<1=_blank", "&lt1=_blank");
    SelectedStore = document.myform.storetype.value;
    if (SelectedStore == "amazon" || SelectedStore == "ebayamazon" || SelectedStore == "amazonebay")
    {
        if (MyAmazonID.length < 5)
        {
            alert("Please Enter your Amazon Associate ID!");
            document.myform.amazonid.value = "";
            document.myform.amazonid.focus();
            return false;
        }
        if (MyAmzCat == "select")
        {
            alert("Please select a valid Amazon Category!");
            return false;
        }
    }
    if (SelectedStore == "ebay" || SelectedStore == "ebayamazon" || SelectedStore == "amazonebay")
    {
        if (MyEbayCampID.length < 5)
        {
            alert("Please Enter your eBay Campaign ID!");
            document.myform.ebaycamp.value = "";
            document.myform.ebaycamp.focus();
            return false;
        }
        if ($MyCat == "select")
        {
            alert("Please select a valid eBay Category!");
            return false;
        }
    }
    if (StoreType == "ebay") { GeneratedHtmlCode = GeneratedHtmlCode + MyEbayCode; PreviewCode = EbayPreviewCode; }
    if (StoreType == "amazon") { GeneratedHtmlCode = GeneratedHtmlCode + MyAmazonCode; PreviewCode = AmazonPreviewCode; }
    if (StoreType == "ebayamazon") { GeneratedHtmlCode = GeneratedHtmlCode + MyEbayCode + "\n" + MyAmazonCode; PreviewCode = EbayPreviewCode + AmazonPreviewCode; }
    if (StoreType == "amazonebay") { GeneratedHtmlCode = GeneratedHtmlCode + MyAmazonCode + "\n" + MyEbayCode; PreviewCode = AmazonPreviewCode + EbayPreviewCode; }
    GeneratedHtmlCode = "<html>\n<head>\n<title>" + intitle(MyPrimarykey) + "</title>\n</head>\n<body bgcolor='#FFFFFF'>\n" + GeneratedHtmlCode + "\n</body>\n</html>\n";
    document.previewform.preview.value = PreviewCode;
    DisplayMessage();
}

//----------

function DisplayMessage()
{
    document.myform.GeneratedCode.value = GeneratedHtmlCode;
    document.getElementById("codewindow").style.visibility = "visible";
    document.getElementById("uscat").style.visibility = "hidden";
    document.getElementById("ukcat").style.visibility = "hidden";
    document.getElementById("cacat").style.visibility = "hidden";
    document.getElementById("aucat").style.visibility = "hidden";
    document.getElementById("ukamzcat").style.visibility = "hidden";
    document.getElementById("deamzcat").style.visibility = "hidden";
    document.getElementById("framzcat").style.visibility = "hidden";
    document.getElementById("caamzcat").style.visibility = "hidden";
    document.getElementById("usamzcat").style.visibility = "hidden";
    document.getElementById("amazoncountry").style.visibility = "hidden";
    document.getElementById("country").style.visibility = "hidden";
}

//--------

function closecodewindow()
{
    document.getElementById("codewindow").style.visibility = "hidden";
    document.getElementById("amazoncountry").style.visibility = "visible";
    document.getElementById("country").style.visibility = "visible";
    if (MyCountry == "US") { document.getElementById("uscat").style.visibility = "visible"; }
    if (MyCountry == "UK" || MyCountry == "FR" || MyCountry == "DE") { document.getElementById("ukcat").style.visibility = "visible"; }
    if (MyCountry == "CA") { document.getElementById("cacat").style.visibility = "visible"; }
    if (MyCountry == "AU") { document.getElementById("aucat").style.visibility = "visible"; }
    if (AmazonCountry == "US") { document.getElementById("usamzcat").style.visibility = "visible"; }
    if (AmazonCountry == "GB") { document.getElementById("ukamzcat").style.visibility = "visible"; }
    if (AmazonCountry == "DE") { document.getElementById("deamzcat").style.visibility = "visible"; }
    if (AmazonCountry == "FR") { document.getElementById("framzcat").style.visibility = "visible"; }
    if (AmazonCountry == "CA") { document.getElementById("caamzcat").style.visibility = "visible"; }
}

//--------

function selectmycode()
{
    document.myform.GeneratedCode.select();
    Copied = document.myform.GeneratedCode.createTextRange();
    Copied.execCommand("Copy");
    // alert("HTML code has been copied into Clipboard\nand ready to paste!");
}

//--------

function changemystore()
{
    var EbayOff, AmazonOff;
    SelectedStore = document.myform.storetype.value;
    if (SelectedStore == "amazon") { EbayOff = true; AmazonOff = false; }
    else if (SelectedStore == "ebay") { EbayOff = false; AmazonOff = true; }
    else if (SelectedStore == "ebayamazon" || SelectedStore == "amazonebay") { EbayOff = false; AmazonOff = false; }
    else { return; }
    document.myform.country.disabled = EbayOff;
    document.myform.ebaycamp.disabled = EbayOff;
    document.myform.uscat.disabled = EbayOff;
    document.myform.ukcat.disabled = EbayOff;
    document.myform.cacat.disabled = EbayOff;
    document.myform.aucat.disabled = EbayOff;
    document.myform.amazoncountry.disabled = AmazonOff;
    document.myform.amazonid.disabled = AmazonOff;
    document.myform.usamzcat.disabled = AmazonOff;
    document.myform.ukamzcat.disabled = AmazonOff;
    document.myform.deamzcat.disabled = AmazonOff;
    document.myform.caamzcat.disabled = AmazonOff;
    document.myform.framzcat.disabled = AmazonOff;
}
