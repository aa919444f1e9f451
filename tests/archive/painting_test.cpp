// Extract Selected on a real X display with a window manager
// (tests/display/run-on-xvfb.sh starts Xvfb and openbox): the run hands the
// library no callbacks and so pumps no messages, yet the screen, read back
// in the middle of the run, shows the progress dialog and the comment window
// as they render, with the entry being written.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <acewriter/acewriter.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveTestUtil.h"
#include "VclTest.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

using namespace archive_test;

// The share of pixels outside `hidden` that differ by more than a small
// colour tolerance; 1 when the sizes differ or nothing is left to compare.
double Difference(const QImage& a, const QImage& b, const QRect& hidden) {
    if (a.isNull() || a.size() != b.size()) return 1.0;
    long differing = 0, compared = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (hidden.contains(x, y)) continue;
            ++compared;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 32 || std::abs(qGreen(p) - qGreen(q)) > 32 ||
                std::abs(qBlue(p) - qBlue(q)) > 32)
                ++differing;
        }
    return compared < 1000 ? 1.0 : double(differing) / double(compared);
}

// The client area of a form as the X server has it now (read back from the
// root window, as screenshot tools do), against the form's own rendering;
// the part that the window `above` covers (with its frame) is left out.
double ScreenAgainstRendering(vcl::TCustomForm* form, const std::string& name,
                              vcl::TCustomForm* above = nullptr) {
    QWidget* w = form->Widget();
    const QImage render = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, origin.x(), origin.y(), w->width(), w->height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    render.save(QString::fromStdString(vcl::test::PngPath("painting-" + name + "-render.png")));
    screen.save(QString::fromStdString(vcl::test::PngPath("painting-" + name + "-screen.png")));
    QRect hidden;
    if (above)
        hidden = above->Widget()->frameGeometry().translated(-origin).adjusted(-8, -30, 8, 8);
    return Difference(render, screen, hidden);
}

TEST(RealDisplay, ExtractSelectedPaintsItsWindowsMidRun) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run through run-on-xvfb.sh";
    // A host window with a grid-like busy surface the dialogs stand over.
    vcl::TForm host(vcl::Application);
    host.SetCaption("Host");
    host.SetBounds(0, 0, 800, 600);
    host.SetColor(vcl::clWhite);
    vcl::Application->SetMainForm(&host);
    host.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Widget(), 10000));

    TempDir dir;
    const std::string arc = dir.File("six.ace");
    acewriter::Archive a;
    a.setComment("Six entries, for a run that pumps no messages.");
    acewriter::EntryOptions stored;
    stored.method = acewriter::Method::Stored;
    std::vector<std::string> names;
    for (int i = 1; i <= 6; ++i) {
        names.push_back("entry-" + std::to_string(i) + ".txt");
        a.addFile(names.back(), std::string(1000 * i, char('a' + i)), stored);
    }
    a.write(arc);

    auto* ace = new TVEKUnACE(&host);
    vcl::TStringList selection;
    for (const std::string& n : names) selection.Add(n);
    struct Reading {
        std::string entry;
        double progress, comment;
    };
    std::vector<Reading> readings;
    ace->DuringExtract = [&](vcl::TObject*) {
        // From the third entry on: the first showing has had its entry's
        // worth of time to be mapped, and no message has been pumped since.
        if (ace->CurrentFile != names[2] && ace->CurrentFile != names[4]) return;
        ASSERT_NE(FormVEKUnAPr, nullptr);
        EXPECT_EQ(FormVEKUnAPr->LabelCurrFile->Caption(), ace->CurrentFile);
        readings.push_back(
            {ace->CurrentFile, ScreenAgainstRendering(FormVEKUnAPr, "progress-" + ace->CurrentFile),
             ScreenAgainstRendering(FormVEKUnACT, "comment-" + ace->CurrentFile, FormVEKUnAPr)});
    };

    EXPECT_EQ(ace->ExtractSelectedFiles(&selection, arc, dir.Sub("out")), 128);

    ASSERT_EQ(readings.size(), 2u);
    for (const Reading& r : readings) {
        EXPECT_LE(r.progress, 0.01) << r.entry << ": the progress dialog on the screen differs "
                                    << "from its rendering in " << r.progress * 100 << "%";
        EXPECT_LE(r.comment, 0.01) << r.entry << ": the comment window on the screen differs "
                                   << "from its rendering in " << r.comment * 100 << "%";
    }
    FormVEKUnACT->Hide();
    delete ace;
    vcl::Application->SetMainForm(nullptr);
}

}  // namespace
