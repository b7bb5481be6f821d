#pragma once

namespace quendly {

// The builder page's elements that the host relies on, and why. The page's
// text is composed elsewhere (page/, generator/); a change there that drops
// or renames one of these takes away what the host adds to the page, so the
// host checks for each after every write and logs each one it misses.
struct PageElement
{
    // "form": a form by name; "id": an element by id; "field": a field of
    // the form myform by name.
    const char *kind;
    const char *name;
    const char *why;
};

inline constexpr PageElement pageContract[] = {
    {"form", "myform", "holds every field below; screen-reader names come from its rows' captions"},
    {"field", "storetype", "tells which affiliate IDs a generation used, to keep them"},
    {"field", "ebaycamp", "filled with the kept eBay campaign ID; read when code was generated"},
    {"field", "country", "set to the kept eBay country; read when code was generated"},
    {"field", "amazonid", "filled with the kept Amazon associate ID; read when code was generated"},
    {"field", "amazoncountry", "set to the kept Amazon marketplace; read when code was generated"},
    {"field", "GeneratedCode", "the code text: named for screen readers, given the focus when the code window opens"},
    {"field", "primarykey", "names a saved store's file and a preview's window; read when code was generated"},
    {"field", "EbayCode", "its lines tell where the eBay widget ends in the code, for the store options"},
    {"field", "AmazonCode", "its lines tell where the Amazon widget ends in the code, for the store options"},
    {"field", "AmazonCode2", "its lines tell where the Amazon Canada widget ends in the code, for the store options"},
    {"field", "CB", "\"Close\": \"Save as web page\u2026\" stands before it, the store options below its row"},
    {"field", "uscat", "the US eBay categories: read for a store's plain link and set by quendly-store"},
    {"field", "ukcat", "the UK, France and Germany eBay categories: read for the plain link, set by quendly-store"},
    {"field", "cacat", "the Canada eBay categories: read for a store's plain link and set by quendly-store"},
    {"field", "aucat", "the Australia eBay categories: read for a store's plain link and set by quendly-store"},
    {"field", "usamzcat", "the US Amazon categories: read for a store's plain link and set by quendly-store"},
    {"field", "ukamzcat", "the UK Amazon categories: read for a store's plain link and set by quendly-store"},
    {"field", "caamzcat", "the Canada Amazon categories: read for a store's plain link and set by quendly-store"},
    {"field", "deamzcat", "the Germany Amazon categories: read for a store's plain link and set by quendly-store"},
    {"field", "framzcat", "the France Amazon categories: read for a store's plain link and set by quendly-store"},
    {"field", "B1", "\"Generate HTML Code\": takes the focus back when the code window closes"},
    {"id", "codewindow", "its showing means code was generated (IDs kept, focus moved, a dialog for screen readers)"},
    {"form", "previewform", "its post is the Preview request, which the host opens in a window of its own"},
};

} // namespace quendly
