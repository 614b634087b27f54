#pragma once
// The look the program's secondary windows share: a cream background under the platform's own
// style (a theme paints with its own palette, as the main window does), and the few ways their
// labels and buttons are made.
// Collaborators: StyleManager (which style is active), every secondary window.

#include <QLatin1String>

class QLabel;
class QPushButton;
class QString;
class QWidget;

void paintCream(QWidget* window);

// The widget under the object name tests and the accessibility tree know it by.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text);
QLabel* boldLabel(QWidget* parent, const char* name, const QString& text);
// A push button in a dialog answers Enter by default; these answer clicks only.
QPushButton* clickButton(QWidget* parent, const char* name, const QString& caption);
