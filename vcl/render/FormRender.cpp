// Renders a form as a user would see it: the frame and title bar drawn in
// the classic style around a grab of the client area.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "vcl/FormRender.h"
#include "vcl/QtInterop.h"

namespace vcl {

namespace {

void Bevel(QPainter& p, QRect r, QColor topLeft, QColor bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// A title-bar button: a small raised box with a glyph.
void CaptionButton(QPainter& p, QRect r, char glyph) {
    QColor face = qt::ToQColor(clBtnFace);
    p.fillRect(r, face);
    Bevel(p, r, Qt::white, Qt::black);
    Bevel(p, r.adjusted(1, 1, -1, -1), face, QColor(128, 128, 128));
    p.setPen(QPen(Qt::black, 1));
    // The glyph is inset by a quarter of the button, at least 2 pixels: a 16 by 14 button has
    // insets of 4 and 3, leaving 7 by 7 after the extra pixel at the right and bottom.
    int ix = std::max(2, r.width() / 4), iy = std::max(2, r.height() / 4);
    QRect g = r.adjusted(ix, iy, -ix - 1, -iy - 1);
    switch (glyph) {
    case 'x':
        p.setPen(QPen(Qt::black, 1.6));
        p.drawLine(g.topLeft(), g.bottomRight());
        p.drawLine(g.topRight(), g.bottomLeft());
        break;
    case '_':
        // A bar two pixels high along the glyph's lower edge, about half its width: 4 pixels for a
        // glyph 7 wide, and never under 3.
        p.fillRect(QRect(g.left(), g.bottom() - 1, std::max(3, g.width() / 2 + 1), 2), Qt::black);
        break;
    case 'o':
        p.drawRect(g);
        p.drawLine(g.left(), g.top() + 1, g.right(), g.top() + 1);
        break;
    case '?': p.drawText(r, Qt::AlignCenter, "?"); break;
    }
}

}  // namespace

bool RenderFormToPng(TCustomForm* form, const std::string& fileName) {
    QWidget* w = form ? form->Widget() : nullptr;
    if (!w) return false;

    // A form that is not showing is laid out and drawn off screen.
    bool wasVisible = w->isVisible();
    if (!wasVisible) {
        // Must be set before show(), or the window would appear on the screen for a moment.
        w->setAttribute(Qt::WA_DontShowOnScreen, true);
        w->show();
    }
    // Taken before the form is hidden again, while its layout is in effect.
    QPixmap client = w->grab();
    if (!wasVisible) {
        w->hide();
        w->setAttribute(Qt::WA_DontShowOnScreen, false);
    }

    const TFrameMetrics m = FrameMetrics(form->BorderStyle());
    const int outerW = form->Width(), outerH = form->Height();
    // The client area starts inside the frame and the form's border width; the caption height is
    // added for the vertical position only.
    const int edge = m.Frame + form->BorderWidth();
    // An image with a zero side is null and cannot be painted on, hence at least one pixel each
    // way.
    QImage image(std::max(1, outerW), std::max(1, outerH), QImage::Format_RGB32);
    // Whatever nothing is drawn over, such as the band of the border width, shows the form's
    // colour.
    image.fill(qt::ToQColor(form->Color()));
    QPainter p(&image);

    if (m.Frame > 0) {
        QColor face = qt::ToQColor(clBtnFace);
        QRect r(0, 0, outerW, outerH);
        Bevel(p, r.adjusted(0, 0, -1, -1), face, Qt::black);
        Bevel(p, r.adjusted(1, 1, -2, -2), Qt::white, QColor(128, 128, 128));
        // The two bevels stand for rings 0 and 1, so a frame of 4 adds rings 2 and 3, and one of 2
        // adds none.
        for (int i = 2; i < m.Frame; ++i) {
            p.setPen(face);
            p.drawRect(r.adjusted(i, i, -1 - i, -1 - i));
        }
    }

    if (m.Caption > 0) {
        // The bar leaves the last row of the caption to the separator line: a caption of 19 gives
        // a bar of 18, buttons 14 high and, except on tool windows, 16 wide.
        QRect bar(m.Frame, m.Frame, outerW - 2 * m.Frame, m.Caption - 1);
        QLinearGradient g(bar.topLeft(), bar.topRight());
        g.setColorAt(0, QColor(0, 0, 128));
        g.setColorAt(1, QColor(16, 132, 208));
        p.fillRect(bar, g);
        p.fillRect(QRect(bar.left(), bar.bottom() + 1, bar.width(), 1), qt::ToQColor(clBtnFace));

        bool tool = form->BorderStyle() == bsToolWindow || form->BorderStyle() == bsSizeToolWin;
        int buttonH = bar.height() - 4, buttonW = tool ? buttonH : buttonH + 2;
        // QRect's right() is the last column inside the bar, so the + 1 leaves exactly two free
        // columns after the button. From here x moves left with the buttons.
        int x = bar.right() - 2 - buttonW + 1;
        int y = bar.top() + 2;
        if (form->HasCloseBox()) {
            CaptionButton(p, QRect(x, y, buttonW, buttonH), 'x');
            x -= buttonW + 2;
        }
        // Either box brings the pair, drawn without a gap between them; the help button gets its
        // turn only when the form has neither.
        if (form->HasMaximizeBox() || form->HasMinimizeBox()) {
            CaptionButton(p, QRect(x, y, buttonW, buttonH), 'o');
            x -= buttonW;
            CaptionButton(p, QRect(x, y, buttonW, buttonH), '_');
            x -= 2;
        } else if (form->HasHelpBox()) {
            CaptionButton(p, QRect(x, y, buttonW, buttonH), '?');
            x -= 2;
        }

        QFont f = qt::ToQFont(TFont());
        f.setBold(true);
        f.setPixelSize(tool ? 10 : 11);
        p.setFont(f);
        p.setPen(Qt::white);
        // The title ends before the leftmost button. On a very narrow form the width stops at 0
        // instead of going negative.
        QRect textRect(bar.left() + 3, bar.top(), std::max(0, x - bar.left() - 3), bar.height());
        QString title =
            QFontMetrics(f).elidedText(w->windowTitle(), Qt::ElideRight, textRect.width());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    }

    p.drawPixmap(edge, edge + m.Caption, client);
    p.end();
    return image.save(qt::ToQ(fileName), "PNG");
}

}  // namespace vcl
