#include "categories.h"

namespace quendly {
namespace {

struct Row
{
    const char *value;
    const char *label;
};

QList<CategoryOption> toOptions(std::initializer_list<Row> rows)
{
    QList<CategoryOption> options;
    for (const Row &row : rows)
        options.append({QString::fromUtf8(row.value), QString::fromUtf8(row.label)});
    return options;
}

const CategoryOption ebayPrompt{QStringLiteral("select"), QStringLiteral("Select eBay category:-")};
const CategoryOption amazonPrompt{QStringLiteral("select"), QStringLiteral("Select Amazon category:-")};

// The four search-index marketplaces share one table: a value has the same
// label wherever it stands, and each marketplace takes the rows marked for it.
struct AmazonRow
{
    const char *value;
    const char *label;
    bool us, gb, de, fr;
};

const AmazonRow amazonRows[] = {
    {"All", "All", 1, 1, 1, 1},
    {"Apparel", "Apparel", 1, 1, 1, 1},
    {"Automotive", "Automotive", 1, 1, 1, 0},
    {"Baby", "Baby", 1, 1, 1, 1},
    {"Beauty", "Beauty", 1, 1, 1, 1},
    {"Blended", "Blended", 1, 1, 1, 1},
    {"Books", "Books", 1, 1, 1, 1},
    {"Classical", "Classical", 1, 1, 1, 1},
    {"DigitalMusic", "Digital Music", 1, 0, 0, 0},
    {"DVD", "DVD", 1, 1, 1, 1},
    {"Electronics", "Electronics", 1, 1, 1, 1},
    {"ForeignBooks", "Foreign Books", 0, 1, 1, 1},
    {"GourmetFood", "Gourmet Food", 1, 0, 0, 0},
    {"Grocery", "Grocery", 1, 1, 1, 0},
    {"HealthPersonalCare", "Health & Personal Care", 1, 1, 1, 1},
    {"HomeGarden", "Home & Garden", 1, 1, 1, 0},
    {"HomeImprovement", "Home Improvement", 0, 1, 1, 0},
    {"Industrial", "Industrial", 1, 0, 0, 0},
    {"Jewelry", "Jewelry", 1, 1, 1, 1},
    {"KindleStore", "Kindle Store", 1, 1, 0, 1},
    {"Kitchen", "Kitchen", 1, 1, 1, 1},
    {"Lighting", "Lighting", 0, 1, 1, 1},
    {"Magazines", "Magazines", 1, 0, 1, 0},
    {"Merchants", "Merchants", 1, 0, 0, 0},
    {"Miscellaneous", "Miscellaneous", 1, 0, 0, 0},
    {"MP3Downloads", "MP3 Downloads", 1, 1, 1, 1},
    {"Music", "Music", 1, 1, 1, 1},
    {"MusicalInstruments", "Musical Instruments", 1, 1, 1, 1},
    {"MusicTracks", "MusicTracks", 1, 1, 1, 1},
    {"OfficeProducts", "Office Products", 1, 1, 1, 1},
    {"OutdoorLiving", "Outdoor Living", 1, 1, 1, 0},
    {"Outlet", "Outlet", 0, 1, 1, 0},
    {"PCHardware", "PC Hardware", 1, 1, 1, 1},
    {"PetSupplies", "Pet Supplies", 1, 0, 0, 0},
    {"Photo", "Photo", 1, 0, 1, 0},
    {"Shoes", "Shoes", 1, 1, 1, 1},
    {"Software", "Software", 1, 1, 1, 1},
    {"SoftwareVideoGames", "Software & Video Games", 0, 1, 1, 1},
    {"SportingGoods", "Sporting Goods", 1, 1, 1, 1},
    {"Tools", "Tools", 1, 1, 1, 0},
    {"Toys", "Toys", 1, 1, 1, 1},
    {"UnboxVideo", "Unbox Video", 1, 0, 0, 0},
    {"VHS", "VHS", 1, 1, 1, 1},
    {"Video", "Video", 1, 1, 1, 1},
    {"VideoGames", "Video Games", 1, 1, 1, 1},
    {"Watches", "Watches", 1, 1, 1, 1},
    {"Wireless", "Wireless", 1, 0, 0, 0},
    {"WirelessAccessories", "Wireless Accessories", 1, 0, 0, 0},
};

QList<CategoryOption> amazonOptions(bool AmazonRow::*marketplace)
{
    QList<CategoryOption> options;
    for (const AmazonRow &row : amazonRows) {
        if (row.*marketplace)
            options.append({QString::fromUtf8(row.value), QString::fromUtf8(row.label)});
    }
    return options;
}

QList<CategoryList> makeLists()
{
    return {
        {QStringLiteral("uscat"), ebayPrompt, toOptions({
             {"20081", "Antiques"}, {"550", "Art"}, {"2984", "Baby"}, {"267", "Books"},
             {"12576", "Business & Industrial"}, {"625", "Cameras & Photo"},
             {"15032", "Cell Phones & PDAs"}, {"11450", "Clothing, Shoes & Accessories"},
             {"11116", "Coins & Paper Money"}, {"1", "Collectibles"},
             {"58058", "Computers & Networking"}, {"14339", "Crafts"}, {"237", "Dolls & Bears"},
             {"11232", "DVDs & Movies"}, {"6000", "eBay Motors"}, {"293", "Electronics"},
             {"45100", "Entertainment Memorabilia"}, {"99", "Everything Else"},
             {"172008", "Gift Cards & Coupons"}, {"26395", "Health & Beauty"},
             {"11700", "Home & Garden"}, {"281", "Jewelry & Watches"}, {"2038", "Live Auctions"},
             {"11233", "Music"}, {"619", "Musical Instruments"}, {"10159", "Partner"},
             {"1281", "Pet Supplies"}, {"870", "Pottery & Glass"}, {"10542", "Real Estate"},
             {"316", "Specialty Services"}, {"382", "Sporting Goods"},
             {"64482", "Sports Mem, Cards & Fan Shop"}, {"260", "Stamps"}, {"1305", "Tickets"},
             {"220", "Toys & Hobbies"}, {"3252", "Travel"}, {"1249", "Video Games"},
         })},
        {QStringLiteral("ukcat"), ebayPrompt, toOptions({
             {"353", "Antiques"}, {"550", "Art"}, {"2984", "Baby"},
             {"267", "Books, Comics & Magazines"}, {"12576", "Business, Office & Industrial"},
             {"9800", "Cars, Motorcycles & Vehicles"}, {"11450", "Clothes, Shoes & Accessories"},
             {"11116", "Coins"}, {"1", "Collectables"}, {"58058", "Computing"},
             {"293", "Consumer Electronics"}, {"14339", "Crafts"}, {"237", "Dolls & Bears"},
             {"11232", "DVD, Film & TV"}, {"170272", "Events Tickets"}, {"99", "Everything Else"},
             {"26395", "Health & Beauty"}, {"11730", "Holidays & Travel"},
             {"11700", "Home & Garden"}, {"281", "Jewellery & Watches"},
             {"14675", "Mobile & Home Phones"}, {"11233", "Music"}, {"619", "Musical Instruments"},
             {"625", "Photography"}, {"870", "Pottery, Porcelain & Glass"}, {"10542", "Property"},
             {"382", "Sporting Goods"}, {"64482", "Sports Memorabilia"}, {"260", "Stamps"},
             {"220", "Toys & Games"}, {"131090", "Vehicle Parts & Accessories"},
             {"1249", "Video Games"}, {"40005", "Wholesale & Job Lots"},
         })},
        {QStringLiteral("cacat"), ebayPrompt, toOptions({
             {"20081", "Antiques"}, {"550", "Art"}, {"6000", "Automotive"}, {"2984", "Baby"},
             {"267", "Books"}, {"12576", "Business & Industrial"}, {"625", "Cameras & Photo"},
             {"15032", "Cell Phones & PDAs"}, {"11450", "Clothing, Shoes & Accessories"},
             {"11116", "Coins & Paper Money"}, {"1", "Collectables"},
             {"58058", "Computers & Networking"}, {"14339", "Crafts"}, {"237", "Dolls & Bears"},
             {"11232", "DVDs & Movies"}, {"293", "Electronics"},
             {"45100", "Entertainment Memorabilia"}, {"99", "Everything Else"},
             {"172008", "Gift Cards & Coupons"}, {"26395", "Health & Beauty"},
             {"11700", "Home & Garden"}, {"281", "Jewellery & Watches"}, {"11233", "Music"},
             {"619", "Musical Instruments"}, {"1281", "Pet Supplies"}, {"870", "Pottery & Glass"},
             {"10542", "Real Estate"}, {"316", "Specialty Services"}, {"382", "Sporting Goods"},
             {"64482", "Sports Mem, Cards & Fan Shop"}, {"260", "Stamps"}, {"1305", "Tickets"},
             {"220", "Toys & Hobbies"}, {"3252", "Travel"}, {"1249", "Video Games"},
         })},
        {QStringLiteral("aucat"), ebayPrompt, toOptions({
             {"14308", "Alcohol & Food"}, {"20081", "Antiques"}, {"550", "Art"}, {"2984", "Baby"},
             {"267", "Books, Magazines"}, {"170638", "Business"}, {"625", "Cameras"},
             {"9800", "Cars, Bikes, Boats"}, {"11450", "Clothing, Shoes, Accessories"},
             {"11116", "Coins"}, {"1", "Collectables"}, {"58058", "Computers"},
             {"14339", "Crafts"}, {"237", "Dolls, Bears"}, {"293", "Electronics"},
             {"172009", "Gift Cards"}, {"26395", "Health & Beauty"}, {"11700", "Home"},
             {"20710", "Home Appliances"}, {"172176", "Home Entertainment"},
             {"170769", "Industrial"}, {"281", "Jewellery & Watches"}, {"99", "Lots More..."},
             {"167876", "Movies"}, {"11233", "Music"}, {"619", "Musical Instruments"},
             {"14675", "Phones"}, {"870", "Pottery, Glass"}, {"150968", "Services"},
             {"167889", "Sport"}, {"260", "Stamps"}, {"11730", "Tickets, Travel"},
             {"220", "Toys, Hobbies"}, {"1249", "Video Games"},
         })},
        {QStringLiteral("usamzcat"), amazonPrompt, amazonOptions(&AmazonRow::us)},
        {QStringLiteral("ukamzcat"), amazonPrompt, amazonOptions(&AmazonRow::gb)},
        {QStringLiteral("caamzcat"), amazonPrompt, toOptions({
             {"books-ca", "Books"}, {"books-ca-fr", "Livres en Fran\xc3\xa7" "ais"},
             {"music-ca", "Music"}, {"classical-ca", "Classical Music"}, {"dvd-ca", "DVD"},
             {"kitchen-ca", "Home & Garden"}, {"vhs-ca", "VHS"},
             {"electronics-ca", "Electronics"}, {"watches-ca", "Watches"},
             {"software-ca", "Software"}, {"video-games-ca", "Computer & Video Games"},
         })},
        {QStringLiteral("deamzcat"), amazonPrompt, amazonOptions(&AmazonRow::de)},
        {QStringLiteral("framzcat"), amazonPrompt, amazonOptions(&AmazonRow::fr)},
    };
}

QString optionLine(const CategoryOption &option, bool selected)
{
    QString label = option.label;
    label.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    return QStringLiteral("<option %1value=\"%2\">%3</option>")
        .arg(selected ? QStringLiteral("selected ") : QString(), option.value, label);
}

} // namespace

const QList<CategoryList> &categoryLists()
{
    static const QList<CategoryList> lists = makeLists();
    return lists;
}

const CategoryList *findCategoryList(const QString &name)
{
    for (const CategoryList &list : categoryLists()) {
        if (list.name == name)
            return &list;
    }
    return nullptr;
}

QStringList categoryOptionLines(const CategoryList &list)
{
    QStringList lines{optionLine(list.prompt, true)};
    for (const CategoryOption &option : list.options)
        lines.append(optionLine(option, false));
    return lines;
}

} // namespace quendly
