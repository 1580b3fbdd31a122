#pragma once

#include <QAccessibleObject>
#include <QObject>

class QQuickItem;

namespace orvi {

// What assistive technology reads of a text field that hides its text (a password, an API key):
// the field's name and state, the caret and the selection, and one mask character per character
// typed, never the text itself. Qt Quick's own implementation hands the clear text to anything on
// the accessibility bus, so the factory below takes such fields over.
class PasswordFieldAccessible final : public QAccessibleObject,
                                      public QAccessibleTextInterface,
                                      public QAccessibleActionInterface {
public:
    explicit PasswordFieldAccessible(QQuickItem *field);

    // The text as it may be read out: empty for NoEcho, else a mask of the same length.
    static QString maskedText(const QObject *field);

    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text type) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QQuickItem *field() const;
};

// Rides on a text input from its first accessible query: Qt Quick asks for the interface while
// the item is still being built, before its echo mode is set, so a field that starts hiding its
// text later has its cached interface dropped and gets the one above on the next query.
class EchoModeWatch : public QObject {
    Q_OBJECT
public:
    explicit EchoModeWatch(QObject *field);
public slots:
    void renew();
};

// Installs the factory that gives every Qt Quick text input in a hiding echo mode the interface
// above. Factories installed later are asked first, so this runs after Qt Quick's own.
void installPasswordFieldAccessibility();

} // namespace orvi
