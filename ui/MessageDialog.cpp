/*
 * Routes every message box, input box and file dialog through one program-wide set of replaceable
 * handlers; a non-empty handler answers in place of the real Qt dialog. The real message box is a
 * CenteredMessageBox, which takes the main window's font and, once Qt has sized it, moves to the
 * centre of the owner's window, clamped to that screen's available area. ScopedDialogAnswers
 * installs recording handlers when it is built and puts the previous set back when it is
 * destroyed. Nested instances must therefore be destroyed in reverse order of creation, or
 * handlers pointing at a dead instance stay installed.
 */
#include "ui/MessageDialog.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
// Function-local static, built on first use and shared by every caller; until setDialogHandlers
// runs, all four functions are empty, so the real dialogs are used.
DialogHandlers& handlers() {
    static DialogHandlers h;
    return h;
}
} // namespace

DialogHandlers setDialogHandlers(const DialogHandlers& h) {
    // Copied before it is overwritten so the caller can hand it back later to restore the earlier
    // set.
    DialogHandlers previous = handlers();
    handlers() = h;
    return previous;
}

// Example: an owner frame at left 100 and width 800 with a box 300 wide gives x = 100 + 250 = 350;
// a box wider than the owner gives a negative half, so the box starts left of the owner.
QPoint centeredPosition(const QRect& ownerFrame, const QSize& boxSize) {
    // C++ integer division truncates toward zero, as the placement rule asks.
    return {ownerFrame.left() + (ownerFrame.width() - boxSize.width()) / 2,
            ownerFrame.top() + (ownerFrame.height() - boxSize.height()) / 2};
}

// Example with an area from x 0 to 1919 and a box 400 wide: the last fitting x is 1919 + 1 - 400 =
// 1520, so x 1700 becomes 1520 and x -20 becomes 0.
QPoint keptOnScreen(const QPoint& topLeft, const QSize& boxSize, const QRect& available) {
    // No usable area, so the position is left as it is.
    if (!available.isValid())
        return topLeft;
    const int x = std::max(available.left(), std::min(topLeft.x(), available.right() + 1 - boxSize.width()));
    const int y = std::max(available.top(), std::min(topLeft.y(), available.bottom() + 1 - boxSize.height()));
    return {x, y};
}

namespace {

// The program's own window at the root of the owner chain: its font is the one the user restored.
QWidget* mainWindowOf(QWidget* owner) {
    // Climbs from window to parent window until it reaches a window with no parent; a null owner
    // gives null, and the box then keeps its default font.
    QWidget* w = owner ? owner->window() : nullptr;
    while (w && w->parentWidget())
        w = w->parentWidget()->window();
    return w;
}

} // namespace

CenteredMessageBox::CenteredMessageBox(QWidget* owner, const QString& text, MsgKind kind, MsgButtons buttons)
    : QMessageBox(owner ? owner->window() : nullptr), m_owner(owner) {
    if (QWidget* main = mainWindowOf(owner))
        setFont(main->font());
    setText(text);
    switch (kind) {
    case MsgKind::Warning:
        setIcon(QMessageBox::Warning);
        setWindowTitle(QStringLiteral("Warning"));
        break;
    case MsgKind::Error:
        setIcon(QMessageBox::Critical);
        setWindowTitle(QStringLiteral("Error"));
        break;
    case MsgKind::Information:
        setIcon(QMessageBox::Information);
        setWindowTitle(QStringLiteral("Information"));
        break;
    case MsgKind::Confirmation:
        setIcon(QMessageBox::Question);
        setWindowTitle(QStringLiteral("Confirm"));
        break;
    }
    // Empty flags by default; if no requested button maps to one, Ok is used so the box still has
    // a way to close.
    QMessageBox::StandardButtons std;
    if (buttons & MsgButton::Ok)
        std |= QMessageBox::Ok;
    if (buttons & MsgButton::Cancel)
        std |= QMessageBox::Cancel;
    if (buttons & MsgButton::Yes)
        std |= QMessageBox::Yes;
    if (buttons & MsgButton::No)
        std |= QMessageBox::No;
    if (std == QMessageBox::NoButton)
        std = QMessageBox::Ok;
    setStandardButtons(std);
}

void CenteredMessageBox::showEvent(QShowEvent* e) {
    // QMessageBox wraps its text and fixes its size here; the window is not mapped yet, so the
    // move below is where it first appears.
    QMessageBox::showEvent(e);
    if (!m_owner)
        return;
    const QWidget* w = m_owner->window();
    // Both sizes come from frame geometry, so the box is centred frame on frame.
    const QSize size = frameGeometry().size();
    QPoint at = centeredPosition(w->frameGeometry(), size);
    // A window without a screen gets no clamping.
    if (const QScreen* screen = w->screen())
        at = keptOnScreen(at, size, screen->availableGeometry());
    move(at);
}

MsgButton CenteredMessageDialog(QWidget* owner, const QString& text, MsgKind kind, MsgButtons buttons, const QString& details) {
    // An installed handler replaces the box entirely and also receives the details text.
    if (handlers().message)
        return handlers().message(owner, text, kind, buttons, details);

    CenteredMessageBox box(owner, text, kind, buttons);
    if (!details.isEmpty())
        box.setDetailedText(details);
    switch (box.exec()) {
    case QMessageBox::Ok: return MsgButton::Ok;
    case QMessageBox::Cancel: return MsgButton::Cancel;
    case QMessageBox::Yes: return MsgButton::Yes;
    case QMessageBox::No: return MsgButton::No;
    // Any other result from exec maps to Cancel when Cancel was offered, otherwise to None.
    default: return (buttons & MsgButton::Cancel) ? MsgButton::Cancel : MsgButton::None;
    }
}

bool InputQuery(QWidget* owner, const QString& caption, const QString& prompt, QString& value) {
    if (handlers().input)
        return handlers().input(owner, caption, prompt, value);
    bool ok = false;
    // value is both the text shown at first and the result; on cancel it is left untouched.
    const QString text = QInputDialog::getText(owner, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

QString PromptOpenFileName(QWidget* owner, const QString& caption, const QString& dir, const QString& filter) {
    if (handlers().openFile)
        return handlers().openFile(owner, caption, dir, filter);
    return QFileDialog::getOpenFileName(owner, caption, dir, filter);
}

QString PromptSaveFileName(QWidget* owner, const QString& caption, const QString& dir, const QString& filter,
                           bool confirmOverwrite) {
    if (handlers().saveFile)
        return handlers().saveFile(owner, caption, dir, filter);
    // Empty options let Qt ask before overwriting; the saveFile handler does not receive
    // confirmOverwrite.
    const QFileDialog::Options options = confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite;
    return QFileDialog::getSaveFileName(owner, caption, dir, filter, nullptr, options);
}

// ---------------------------------------------------------------------------

ScopedDialogAnswers::ScopedDialogAnswers(MsgButton a) : answer(a) {
    // The lambdas capture this, which is why copying is deleted and the destructor must restore
    // the previous handlers.
    DialogHandlers h;
    h.message = [this](QWidget*, const QString& text, MsgKind kind, MsgButtons buttons, const QString& details) {
        messages.append({text, kind, buttons, details});
        return answer;
    };
    h.input = [this](QWidget*, const QString&, const QString&, QString& value) {
        // With no queued answer the input box counts as cancelled and value is left unchanged.
        if (inputAnswers.isEmpty())
            return false;
        value = inputAnswers.takeFirst();
        return true;
    };
    // One lambda serves both open and save, so they draw from the same queue in call order; an
    // empty queue returns an empty string, as a cancelled dialog would.
    auto file = [this](QWidget*, const QString&, const QString&, const QString&) {
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    };
    h.openFile = file;
    h.saveFile = file;
    m_previous = setDialogHandlers(h);
}

ScopedDialogAnswers::~ScopedDialogAnswers() { setDialogHandlers(m_previous); }

QStringList ScopedDialogAnswers::texts() const {
    QStringList out;
    for (const auto& m : messages)
        out << m.text;
    return out;
}
