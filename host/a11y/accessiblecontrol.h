#pragma once

#include <QAccessibleWidget>

namespace quendly {

// What assistive technology is told of the window's own controls where
// Qt's default would mislead: the window and each preview window are
// frames, the banner a link that can be pressed, the About panel a named
// group, and its rule and empty notice are left out; the announcer is a
// notification.
class AccessibleControl final : public QAccessibleWidget
{
public:
    enum class Kind { Frame, Link, Group, Decoration, Notification };

    AccessibleControl(QWidget *widget, Kind kind);

    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

    // For QAccessible::installFactory: the interface for the controls above.
    static QAccessibleInterface *create(const QString &className, QObject *object);

private:
    // A group's children less its decorations.
    QList<QWidget *> children() const;

    Kind m_kind;
};

} // namespace quendly
