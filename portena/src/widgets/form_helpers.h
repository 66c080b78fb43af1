// Small helpers shared by the windows: controls made with their names, colours given as the
// window framework's colour values, and handlers connected under the top-level error box.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QWidget>

#include "app/program_guard.h"

namespace portena {

template <class Control, class... Args>
Control *named(const char *name, Args &&...args) {
  auto *control = new Control(std::forward<Args>(args)...);
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

// A framework colour value holds red in its low byte, then green, then blue.
inline QColor framework_colour(quint32 value) {
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

inline void fill_background(QWidget *widget, const QColor &colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// Runs `handler` whenever `signal` fires; an error escaping it goes to the top-level error box.
template <class Sender, class Signal, class Handler>
void on(ProgramGuard &guard, Sender *sender, Signal signal, QObject *context, Handler handler) {
  QObject::connect(sender, signal, context, [&guard, handler] { guard.guard(handler); });
}

}  // namespace portena
