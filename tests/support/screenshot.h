#pragma once

#include <QString>

class QWidget;

// Renders a window into build/screenshots/<name>.png so anyone can look at each screen.
void saveScreenshot(QWidget* window, const QString& name);
