// Private to the widget library: conversions between the platform layer's
// values and Qt's, and the routing of exceptions out of Qt's event delivery.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>
#include <exception>
#include <string>

#include "vcl/Controls.h"
#include "vcl/QtInterop.h"  // ToQColor, ToQFont, ToQ, FromQ

class QWidget;

namespace vcl::qt {

// Byte offsets of the UTF-8 text <-> UTF-16 offsets of the QString.
int ByteToUnit(const QString& text, int byteOffset);
int UnitToByte(const QString& text, int unitOffset);

// The horizontal Qt alignment of a TAlignment.
inline Qt::Alignment ToQAlignment(TAlignment a) {
    switch (a) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// The installed family that "MS Sans Serif" and the other VCL-era names map
// to (registered as font substitutions when the application starts).
void InstallFontSubstitutions();

// On X11, puts every top-level window of the application on its screen's
// default colormap (see QtBridge.cpp); elsewhere it does nothing.
void InstallScreenColormaps(QObject* application);

// Assistive tools learn what each form's window is (Forms.cpp).
void InstallFormAccessibility();

// Exception routing: the depth of QApplication::notify calls on the stack
// and the exception a handler let escape inside the innermost one.
int& NotifyDepth();
std::exception_ptr& PendingException();
// Reports an exception through Application->HandleException (or drops it
// when there is no application).
void Report(std::exception_ptr e);

// A key press on its way to a widget (QApplication::notify, before the
// widget sees it): the OnKeyDown / OnKeyPress of the control that the widget
// belongs to, its form's first when the form has KeyPreview. True when a
// handler swallowed the key.
bool RouteKeyPress(QObject* receiver, QEvent* event);

// Windows need the Qt application that TApplication makes: without one,
// EInvalidOperation "... create a vcl::TApplication first" (Qt would abort).
void RequireApplication();

// The widget <-> control registry.
void RegisterWidget(const QWidget* w, TControl* c);
void UnregisterWidget(const QWidget* w);

// A string dynamic property of a widget ("" when absent).
bool HasProperty(const QWidget* w, const char* name);
QVariant Property(const QWidget* w, const char* name);

}  // namespace vcl::qt
