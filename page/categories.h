#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quendly {

struct CategoryOption
{
    QString value;
    QString label; // as the user sees it; '&' is written as an entity in the page
};

// One category select of the input form: its prompt option comes first, then
// the options in the order the user sees them.
struct CategoryList
{
    QString name;
    CategoryOption prompt;
    QList<CategoryOption> options;
};

const QList<CategoryList> &categoryLists();
const CategoryList *findCategoryList(const QString &name);

// The <option> lines of a list, prompt first, ready to stand in the page.
QStringList categoryOptionLines(const CategoryList &list);

} // namespace quendly
