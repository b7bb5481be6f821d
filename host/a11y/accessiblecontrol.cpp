#include "accessiblecontrol.h"

#include <QFrame>
#include <QLabel>

namespace quendly {
namespace {

QAccessible::Role roleOf(AccessibleControl::Kind kind)
{
    switch (kind) {
    case AccessibleControl::Kind::Frame: return QAccessible::Window;
    case AccessibleControl::Kind::Link: return QAccessible::Link;
    case AccessibleControl::Kind::Group: return QAccessible::Grouping;
    case AccessibleControl::Kind::Decoration: return QAccessible::NoRole;
    case AccessibleControl::Kind::Notification: return QAccessible::Notification;
    }
    return QAccessible::NoRole;
}

// The rule is drawn only to part the panel, and the legal notice is empty.
bool isDecoration(const QObject *object)
{
    return object->objectName() == QLatin1String("Line1") || object->objectName() == QLatin1String("Label3");
}

} // namespace

AccessibleControl::AccessibleControl(QWidget *widget, Kind kind)
    : QAccessibleWidget(widget, roleOf(kind))
    , m_kind(kind)
{
    if (kind == Kind::Link)
        addControllingSignal(QStringLiteral("clicked()"));
}

QAccessible::State AccessibleControl::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (m_kind == Kind::Decoration)
        state.invisible = true;
    if (m_kind == Kind::Link)
        state.linked = true;
    return state;
}

QList<QWidget *> AccessibleControl::children() const
{
    QList<QWidget *> shown;
    for (QObject *child : widget()->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isWindow() && !isDecoration(w))
            shown.append(w);
    }
    return shown;
}

int AccessibleControl::childCount() const
{
    return m_kind == Kind::Group ? int(children().size()) : QAccessibleWidget::childCount();
}

QAccessibleInterface *AccessibleControl::child(int index) const
{
    if (m_kind != Kind::Group)
        return QAccessibleWidget::child(index);
    const QList<QWidget *> shown = children();
    return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index]) : nullptr;
}

int AccessibleControl::indexOfChild(const QAccessibleInterface *child) const
{
    if (m_kind != Kind::Group)
        return QAccessibleWidget::indexOfChild(child);
    return child ? int(children().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
}

QStringList AccessibleControl::actionNames() const
{
    if (m_kind == Kind::Link)
        return {pressAction(), setFocusAction()};
    return QAccessibleWidget::actionNames();
}

void AccessibleControl::doAction(const QString &actionName)
{
    if (m_kind == Kind::Link && actionName == pressAction()) {
        // The banner's own click, named in its class (the main window's).
        QMetaObject::invokeMethod(widget(), "click");
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QAccessibleInterface *AccessibleControl::create(const QString &className, QObject *object)
{
    // Asked for every object's class and base classes, the engine's own
    // objects among them, some while they are being made or taken down: the
    // class name, which Qt has read already, says whether the object is ours
    // before anything is asked of it.
    if (className == QLatin1String("quendly::MainWindow") || className == QLatin1String("quendly::PreviewWindow"))
        return new AccessibleControl(static_cast<QWidget *>(object), Kind::Frame);
    if (className == QLatin1String("quendly::Announcer"))
        return new AccessibleControl(static_cast<QWidget *>(object), Kind::Notification);
    if (className == QLatin1String("quendly::BannerPicture"))
        return new AccessibleControl(static_cast<QWidget *>(object), Kind::Link);
    if (className != QLatin1String("QFrame") && className != QLatin1String("QLabel"))
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (!widget->window()->inherits("quendly::MainWindow"))
        return nullptr;
    if (widget->objectName() == QLatin1String("Frame1"))
        return new AccessibleControl(widget, Kind::Group);
    if (isDecoration(widget))
        return new AccessibleControl(widget, Kind::Decoration);
    return nullptr;
}

} // namespace quendly
