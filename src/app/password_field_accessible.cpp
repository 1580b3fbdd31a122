/*
 * Gives Qt Quick text inputs that hide their text an accessible interface that reports a mask in
 * place of the clear text. The factory installed by installPasswordFieldAccessibility is asked for
 * each object's interface. For every QQuickTextInput it first attaches one EchoModeWatch, then
 * answers with the masked interface only while the echo mode is not Normal, and returns null
 * otherwise so the other factories answer. The watch follows echo-mode changes and drops a cached
 * unmasked interface, so the next query reaches the factory again. Text, selection, caret and
 * focus calls go to the item's QML properties and methods by name.
 */
#include "password_field_accessible.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>

namespace orvi {
namespace {

// TextInput.EchoMode: Normal 0, NoEcho 1, Password 2, PasswordEchoOnEdit 3.
constexpr int kEchoNormal = 0;
constexpr int kEchoNone = 1;

// True for NoEcho, Password and PasswordEchoOnEdit alike. A null object or one of any other type
// counts as showing its text.
bool hidesText(const QObject *object) {
    return object && object->inherits("QQuickTextInput") &&
           object->property("echoMode").toInt() != kEchoNormal;
}

// QML's Accessible attached object is a child of the item it describes.
QString attached(const QObject *item, const char *property) {
    // Only direct children are searched, and the first attached object found answers. A field
    // without one has an empty name and description.
    for (const QObject *child : item->children())
        if (child->inherits("QQuickAccessibleAttached")) return child->property(property).toString();
    return {};
}

// Null hands the query on, so non-inputs and inputs that show their text keep Qt Quick's
// interface. The watch is attached on the first query even to fields that show their text, and at
// most once per field, since an existing direct child is looked for first.
QAccessibleInterface *passwordFieldFactory(const QString &, QObject *object) {
    if (!object || !object->inherits("QQuickTextInput")) return nullptr;
    if (!object->findChild<EchoModeWatch *>(QString(), Qt::FindDirectChildrenOnly)) new EchoModeWatch(object);
    if (!hidesText(object)) return nullptr;
    return new PasswordFieldAccessible(static_cast<QQuickItem *>(object));
}

} // namespace

PasswordFieldAccessible::PasswordFieldAccessible(QQuickItem *field) : QAccessibleObject(field) {}

QQuickItem *PasswordFieldAccessible::field() const {
    return static_cast<QQuickItem *>(object());
}

// Example: Password or PasswordEchoOnEdit with the text "abc" gives three U+2022 bullets; NoEcho
// gives an empty string whatever was typed.
QString PasswordFieldAccessible::maskedText(const QObject *field) {
    const int echo = field->property("echoMode").toInt();
    const QString text = field->property("text").toString();
    if (echo == kEchoNormal) return text;
    if (echo == kEchoNone) return {};
    return QString(text.size(), QChar(0x2022));
}

QWindow *PasswordFieldAccessible::window() const {
    return field()->window();
}

// Walks up the visual parents to the first one that has an accessible interface. The walk stops at
// the window's content item or a parentless root, and then the window is the parent. A field with
// no window and no such ancestor has no parent.
QAccessibleInterface *PasswordFieldAccessible::parent() const {
    QQuickItem *item = field();
    QQuickWindow *window = item->window();
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        // The window's own root items are not in the tree: the window stands for them.
        if (window && (up == window->contentItem() || !up->parentItem())) break;
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(up)) return iface;
    }
    return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
}

QString PasswordFieldAccessible::text(QAccessible::Text type) const {
    switch (type) {
    case QAccessible::Name:
        return attached(field(), "name");
    case QAccessible::Description:
        return attached(field(), "description");
    case QAccessible::Value:
        return maskedText(field());
    default:
        return {};
    }
}

// The item's scene origin is mapped to screen coordinates, and its size is cut to whole pixels. A
// hidden item, or one outside any window, reports an empty rectangle.
QRect PasswordFieldAccessible::rect() const {
    QQuickItem *item = field();
    if (!item->window() || !item->isVisible()) return {};
    const QPoint topLeft = item->window()->mapToGlobal(item->mapToScene(QPointF(0, 0)).toPoint());
    return QRect(topLeft, QSize(int(item->width()), int(item->height())));
}

// Always a focusable password edit with selectable text. Editable follows readOnly, and a hidden
// or windowless item is offscreen.
QAccessible::State PasswordFieldAccessible::state() const {
    QQuickItem *item = field();
    QAccessible::State state;
    state.passwordEdit = true;
    state.editable = !item->property("readOnly").toBool();
    state.focusable = true;
    state.focused = item->hasActiveFocus();
    state.selectableText = true;
    state.disabled = !item->isEnabled();
    state.invisible = !item->isVisible();
    state.offscreen = !item->isVisible() || !item->window();
    return state;
}

void *PasswordFieldAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface *>(this);
    return QAccessibleObject::interface_cast(type);
}

// Only selection 0 exists. Any other index reports 0 to 0.
void PasswordFieldAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0) return;
    *startOffset = field()->property("selectionStart").toInt();
    *endOffset = field()->property("selectionEnd").toInt();
}

// There is one selection only when selectionStart and selectionEnd differ.
int PasswordFieldAccessible::selectionCount() const {
    return field()->property("selectionStart").toInt() != field()->property("selectionEnd").toInt() ? 1 : 0;
}

void PasswordFieldAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

// The index is ignored, and the field's deselect() clears its only selection.
void PasswordFieldAccessible::removeSelection(int) {
    QMetaObject::invokeMethod(field(), "deselect");
}

// The index is ignored, and the offsets go to the field's select(start, end).
void PasswordFieldAccessible::setSelection(int, int startOffset, int endOffset) {
    QMetaObject::invokeMethod(field(), "select", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
}

int PasswordFieldAccessible::cursorPosition() const {
    return field()->property("cursorPosition").toInt();
}

void PasswordFieldAccessible::setCursorPosition(int position) {
    field()->setProperty("cursorPosition", position);
}

// The offsets apply to the mask, so any range yields bullets or nothing, never characters of the
// text.
QString PasswordFieldAccessible::text(int startOffset, int endOffset) const {
    return maskedText(field()).mid(startOffset, endOffset - startOffset);
}

int PasswordFieldAccessible::characterCount() const {
    return int(maskedText(field()).size());
}

// No text attributes exist, so the run reported is empty, at the offset asked for.
QString PasswordFieldAccessible::attributes(int offset, int *startOffset, int *endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

// The only action offered is setting focus, which doAction performs.
QStringList PasswordFieldAccessible::actionNames() const {
    return {setFocusAction()};
}

void PasswordFieldAccessible::doAction(const QString &actionName) {
    if (actionName == setFocusAction()) field()->forceActiveFocus(Qt::OtherFocusReason);
}

// Parented to the field, so it lives and dies with it. The echoMode notify signal is found by
// reflection and connected to renew(). A field without such a signal gets no connection.
EchoModeWatch::EchoModeWatch(QObject *field) : QObject(field) {
    const QMetaObject *meta = field->metaObject();
    const QMetaProperty echo = meta->property(meta->indexOfProperty("echoMode"));
    const QMetaMethod changed = echo.notifySignal();
    if (changed.isValid())
        connect(field, changed, this, metaObject()->method(metaObject()->indexOfSlot("renew()")));
}

void EchoModeWatch::renew() {
    QObject *field = parent();
    if (!hidesText(field)) return; // the masked interface reads a field that shows its text as it is
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(field);
    // An interface that is already masked is kept. Any other is deleted, so the next query goes
    // through the factory.
    if (iface && !dynamic_cast<PasswordFieldAccessible *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void installPasswordFieldAccessibility() {
    QAccessible::installFactory(&passwordFieldFactory);
}

} // namespace orvi
