/*
 * Helpers for secondary windows: a cream background used only under the native style, and labels
 * and buttons created already carrying their object names.
 */
#include "ui/WindowLook.h"

#include "ui/StyleManager.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

void paintCream(QWidget* window) {
    const QString style = StyleManager::activeStyle();   // empty before any style was chosen
    // Under any chosen style other than the native one, the window keeps that style's palette.
    if (!style.isEmpty() && style != StyleManager::nativeStyleName())
        return;
    QPalette p = window->palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    window->setPalette(p);
    // Without auto-fill, a child widget does not paint its palette's Window colour itself.
    window->setAutoFillBackground(true);
}

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text) { return named(new QLabel(text, parent), name); }

QLabel* boldLabel(QWidget* parent, const char* name, const QString& text) {
    QLabel* label = namedLabel(parent, name, text);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QPushButton* clickButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = named(new QPushButton(caption, parent), name);
    // Both flags are turned off, so Enter in the dialog never presses this button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}
