// The forms of both packages shown for real on an X display with a window
// manager (run-on-xvfb.sh starts Xvfb and openbox): the screen shows what
// the PNG renderer draws for the client area, and the window manager reads a
// window type, an owner window and Motif hints that fit the border style and
// border icons.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VclTest.h"
#include "archive/VEKUnACT.h"
#include "archive/VEKUnAFE.h"
#include "archive/VEKUnAPa.h"
#include "archive/VEKUnAPr.h"
#include "folderselect/VEKFSDlg.h"
#include "folderselect/VEKNFDlg.h"
#include "vcl/Dialogs.h"
#include "vcl/FormRender.h"
#include "vcl/Forms.h"

namespace {

using vcl::test::PngPath;

// --- what the window manager reads ---------------------------------------------

// The properties of a window as xprop prints them ("NAME = value").
std::map<std::string, std::string> WindowProperties(WId window) {
    QProcess xprop;
    xprop.start("xprop",
                {"-notype", "-id", QString("0x%1").arg(window, 0, 16), "_NET_WM_WINDOW_TYPE",
                 "WM_TRANSIENT_FOR", "_MOTIF_WM_HINTS", "_NET_WM_STATE", "_NET_FRAME_EXTENTS"});
    xprop.waitForFinished(5000);
    std::map<std::string, std::string> props;
    std::istringstream lines(xprop.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(lines, line);) {
        // "WM_TRANSIENT_FOR: window id # 0x400005" or "NAME = a, b".
        auto eq = line.find(" = ");
        auto colon = line.find(": ");
        if (eq != std::string::npos) props[line.substr(0, eq)] = line.substr(eq + 3);
        else if (colon != std::string::npos && line.find("not found") == std::string::npos)
            props[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return props;
}

std::vector<unsigned long> Numbers(const std::string& text) {
    std::vector<unsigned long> v;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) v.push_back(std::stoul(item, nullptr, 0));
    return v;
}

// The owner window named by WM_TRANSIENT_FOR, 0 without one.
WId TransientFor(const std::map<std::string, std::string>& props) {
    auto it = props.find("WM_TRANSIENT_FOR");
    if (it == props.end()) return 0;
    auto hash = it->second.find('#');
    return hash == std::string::npos ? 0 : std::stoul(it->second.substr(hash + 1), nullptr, 0);
}

// The first (preferred) window type.
std::string WindowType(const std::map<std::string, std::string>& props) {
    auto it = props.find("_NET_WM_WINDOW_TYPE");
    return it == props.end() ? "" : it->second.substr(0, it->second.find(','));
}

struct Boxes {
    bool close, minimize, maximize;
};

// What the Motif hints allow, or a description of what is wrong with them.
std::string CheckMotifHints(const std::map<std::string, std::string>& props, Boxes want) {
    auto it = props.find("_MOTIF_WM_HINTS");
    if (it == props.end()) return "no _MOTIF_WM_HINTS";
    std::vector<unsigned long> h = Numbers(it->second);
    if (h.size() < 3) return "short _MOTIF_WM_HINTS: " + it->second;
    const unsigned long flags = h[0], functions = h[1], decorations = h[2];
    enum : unsigned long { HintFunctions = 1, HintDecorations = 2 };
    enum : unsigned long { FuncAll = 1, FuncMinimize = 8, FuncMaximize = 16, FuncClose = 32 };
    enum : unsigned long { DecorAll = 1, DecorMinimize = 32, DecorMaximize = 64 };
    std::ostringstream err;
    if (!(flags & HintFunctions) || (functions & FuncAll))
        err << "the functions are not restricted; ";
    if (bool(functions & FuncClose) != want.close) err << "close function wrong; ";
    if (bool(functions & FuncMinimize) != want.minimize) err << "minimise function wrong; ";
    if (bool(functions & FuncMaximize) != want.maximize) err << "maximise function wrong; ";
    if (flags & HintDecorations) {
        if (decorations & DecorAll) err << "all decorations; ";
        if (bool(decorations & DecorMinimize) != want.minimize) err << "minimise box wrong; ";
        if (bool(decorations & DecorMaximize) != want.maximize) err << "maximise box wrong; ";
    }
    std::string e = err.str();
    return e.empty() ? e : e + "(_MOTIF_WM_HINTS = " + it->second + ")";
}

// The minimum and maximum size the window manager is told (WM_NORMAL_HINTS),
// "" for one that is not set.
std::pair<std::string, std::string> SizeLimits(WId window) {
    QProcess xprop;
    xprop.start("xprop", {"-id", QString("0x%1").arg(window, 0, 16), "WM_NORMAL_HINTS"});
    xprop.waitForFinished(5000);
    std::pair<std::string, std::string> limits;
    std::istringstream lines(xprop.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(lines, line);) {
        auto at = line.find("minimum size: ");
        if (at != std::string::npos) limits.first = line.substr(at + 14);
        at = line.find("maximum size: ");
        if (at != std::string::npos) limits.second = line.substr(at + 14);
    }
    return limits;
}

// Whether the window manager holds the window as a normal, mapped one
// (WM_STATE; it withdraws the window once it is unmapped).
bool Managed(WId window) {
    QProcess xprop;
    xprop.start("xprop", {"-id", QString("0x%1").arg(window, 0, 16), "WM_STATE"});
    xprop.waitForFinished(5000);
    return xprop.readAllStandardOutput().contains("Normal");
}

// Waits until the window manager has taken the window in (it sets the frame
// extents then) and Qt has painted it.
bool WaitManaged(QWidget* w) {
    if (!QTest::qWaitForWindowExposed(w, 10000)) return false;
    return QTest::qWaitFor(
        [w] { return WindowProperties(w->winId()).count("_NET_FRAME_EXTENTS") > 0; }, 10000);
}

// --- what the screen shows ---------------------------------------------------------

// The root window as xwd reads it back (an XWD dump, header fields and
// colour entries big-endian), the way screenshot tools built on XGetImage see
// the screen; a null image where xwd is missing or its dump is of a kind not
// read here. Every pixel size xwd writes for a ZPixmap of 8 bits or more is
// read (window managers that composite leave 24-bit pixels, or 16), by the
// masks of a TrueColor or DirectColor visual or through the dump's colour
// entries for the others.
QImage XwdRoot() {
    QProcess xwd;
    xwd.start("xwd", {"-root", "-silent"});
    if (!xwd.waitForFinished(10000) || xwd.exitCode() != 0) return {};
    const QByteArray d = xwd.readAllStandardOutput();
    const auto* bytes = reinterpret_cast<const uchar*>(d.constData());
    auto be32 = [&](qint64 at) -> quint32 {
        if (at < 0 || d.size() < at + 4) return 0;
        return quint32(bytes[at]) << 24 | quint32(bytes[at + 1]) << 16 |
               quint32(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    auto be16 = [&](qint64 at) -> quint32 {
        return d.size() < at + 2 ? 0 : quint32(bytes[at]) << 8 | bytes[at + 1];
    };
    auto field = [&](int i) { return be32(4 * qint64(i)); };
    enum { ZPixmap = 2, LSBFirst = 0, TrueColor = 4, DirectColor = 5 };
    const quint32 headerSize = field(0), format = field(2), width = field(4), height = field(5),
                  byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12),
                  visualClass = field(13), colors = field(19);
    const quint32 masks[3] = {field(14), field(15), field(16)};
    const qint64 start = qint64(headerSize) + 12 * qint64(colors);  // XWDColor: 12 bytes
    const int pixelBytes = int(bitsPerPixel / 8);
    if (field(1) != 7 || format != ZPixmap || bitsPerPixel % 8 != 0 || pixelBytes < 1 ||
        pixelBytes > 4 || qint64(bytesPerLine) < qint64(width) * pixelBytes ||
        d.size() < start + qint64(bytesPerLine) * height)
        return {};
    const bool byMasks = visualClass == TrueColor || visualClass == DirectColor;
    if (byMasks && (!masks[0] || !masks[1] || !masks[2])) return {};
    // Pixel values of the other visuals: the colour entries (pixel, then
    // 16-bit red, green, blue).
    std::map<quint32, QRgb> palette;
    for (quint32 i = 0; i < colors; ++i) {
        const qint64 at = qint64(headerSize) + 12 * qint64(i);
        palette[be32(at)] =
            qRgb(int(be16(at + 4) >> 8), int(be16(at + 6) >> 8), int(be16(at + 8) >> 8));
    }
    // A component by its mask, scaled to 8 bits.
    auto component = [](quint32 value, quint32 mask) {
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const quint32 max = mask >> shift;
        return int(((value & mask) >> shift) * 255 / max);
    };
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const uchar* row = bytes + start + qint64(y) * bytesPerLine;
        for (quint32 x = 0; x < width; ++x) {
            const uchar* px = row + qint64(x) * pixelBytes;
            quint32 v = 0;
            for (int b = 0; b < pixelBytes; ++b)
                v |= quint32(px[byteOrder == LSBFirst ? b : pixelBytes - 1 - b]) << (8 * b);
            QRgb rgb;
            if (byMasks) {
                rgb = qRgb(component(v, masks[0]), component(v, masks[1]), component(v, masks[2]));
            } else {
                auto it = palette.find(v);
                rgb = it == palette.end() ? qRgb(0, 0, 0) : it->second;
            }
            image.setPixel(int(x), int(y), rgb);
        }
    }
    return image;
}

// The share of pixels of `screen` that differ (by more than a small colour
// tolerance) from `render`; 1 when the sizes differ.
double Difference(const QImage& render, const QImage& screen) {
    if (screen.size() != render.size() || render.isNull()) return 1.0;
    long differing = 0;
    for (int y = 0; y < render.height(); ++y)
        for (int x = 0; x < render.width(); ++x) {
            QRgb a = render.pixel(x, y), b = screen.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 32 || std::abs(qGreen(a) - qGreen(b)) > 32 ||
                std::abs(qBlue(a) - qBlue(b)) > 32)
                ++differing;
        }
    return double(differing) / (double(render.width()) * render.height());
}

// The larger share of client-area pixels that differ from the client area of
// the form's rendering: on the screen as Qt grabs it, and as xwd reads the
// root window back (where xwd is installed).
double ScreenDifference(vcl::TCustomForm* form, const std::string& name) {
    QWidget* w = form->Widget();
    const std::string renderFile = PngPath("display-" + name + "-render.png");
    if (!vcl::RenderFormToPng(form, renderFile)) return 1.0;
    const vcl::TFrameMetrics m = vcl::FrameMetrics(form->BorderStyle());
    const int edge = m.Frame + form->BorderWidth();
    QImage render = QImage(QString::fromStdString(renderFile))
                        .copy(edge, edge + m.Caption, w->width(), w->height())
                        .convertToFormat(QImage::Format_RGB32);
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    QImage screen = QGuiApplication::primaryScreen()
                        ->grabWindow(0, origin.x(), origin.y(), w->width(), w->height())
                        .toImage()
                        .convertToFormat(QImage::Format_RGB32);
    screen.save(QString::fromStdString(PngPath("display-" + name + "-screen.png")));
    double diff = Difference(render, screen);
    if (QStandardPaths::findExecutable("xwd").isEmpty()) return diff;
    QImage dumped = XwdRoot().copy(origin.x(), origin.y(), w->width(), w->height());
    dumped.save(QString::fromStdString(PngPath("display-" + name + "-xwd.png")));
    return std::max(diff, Difference(render, dumped));
}

// The screen shows the form's client area as rendered: a text cursor or a
// focus change may differ for a moment, a black or unpainted window does not
// pass. Painting may lag behind the mapping a little, so it is tried again
// for up to five seconds.
void ExpectPaintedAsRendered(vcl::TCustomForm* form, const std::string& name) {
    double diff = 1.0;
    for (int attempt = 0; attempt < 25 && diff > 0.01; ++attempt) {
        QTest::qWait(200);
        diff = ScreenDifference(form, name);
    }
    EXPECT_LE(diff, 0.01) << name << ": the screen differs from the rendering in " << diff * 100
                          << "% of the client area (see " << PngPath("display-" + name + "-*.png")
                          << ")";
}

void ExpectWindowManagerView(QWidget* w, const std::string& name, const std::string& type,
                             WId owner, Boxes boxes) {
    auto props = WindowProperties(w->winId());
    EXPECT_EQ(WindowType(props), type) << name;
    EXPECT_EQ(TransientFor(props), owner) << name << ": WM_TRANSIENT_FOR";
    EXPECT_EQ(CheckMotifHints(props, boxes), "") << name;
}

// --- the forms -------------------------------------------------------------------------

struct FormCase {
    std::string name;
    std::function<vcl::TForm*(vcl::TComponent* owner)> make;
    std::string type;  // the _NET_WM_WINDOW_TYPE its border style gives
    Boxes boxes;       // what its border style and icons allow
};

std::ostream& operator<<(std::ostream& os, const FormCase& c) { return os << c.name; }

const char* const kUtility = "_NET_WM_WINDOW_TYPE_UTILITY";
const char* const kDialog = "_NET_WM_WINDOW_TYPE_DIALOG";

const FormCase kForms[] = {
    // bsSizeToolWin with the system menu: a utility window with a close box.
    {"Comment",
     [](vcl::TComponent* o) { return new TFormVEKUnACT(o); },
     kUtility,
     {true, false, false}},
    // bsToolWindow without icons: nothing but the title.
    {"Progress",
     [](vcl::TComponent* o) { return new TFormVEKUnAPr(o); },
     kUtility,
     {false, false, false}},
    // bsToolWindow with the default icons: the close box only.
    {"Password",
     [](vcl::TComponent* o) { return new TFormVEKUnAPa(o); },
     kUtility,
     {true, false, false}},
    // bsToolWindow with biMinimize alone: no system menu, so no box at all.
    {"FileExists",
     [](vcl::TComponent* o) { return new TFormVEKUnAFE(o); },
     kUtility,
     {false, false, false}},
    // bsDialog with the system menu: a dialog with a close box.
    {"FolderBrowser",
     [](vcl::TComponent* o) { return new TVEKFSDlg(o); },
     kDialog,
     {true, false, false}},
    {"NewFolder",
     [](vcl::TComponent* o) { return new TFormVEKNFDlg(o); },
     kDialog,
     {true, false, false}},
    {"MessageBox",
     [](vcl::TComponent*) {
         return vcl::CreateMessageDialog("Overwrite the existing file?", vcl::mtConfirmation,
                                         vcl::mbYesNoCancel);
     },
     kDialog,
     {true, false, false}},
};

// A main window for the forms to belong to, as a host program has one.
class RealDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run through run-on-xvfb.sh";
        host_ = std::make_unique<vcl::TForm>(vcl::Application);
        host_->SetCaption("Host");
        host_->SetBorderStyle(vcl::bsSizeable);
        host_->SetBounds(0, 0, 800, 600);
        vcl::Application->SetMainForm(host_.get());
        host_->Show();
        ASSERT_TRUE(WaitManaged(host_->Widget()));
    }
    void TearDown() override {
        vcl::Application->SetMainForm(nullptr);
        host_.reset();
    }
    WId HostWindow() const { return host_->Widget()->winId(); }
    std::unique_ptr<vcl::TForm> host_;
};

class EachForm : public RealDisplay, public ::testing::WithParamInterface<FormCase> {};

// Shown modelessly over the main window: painted at once, a dialog or utility
// window owned by the main window, with exactly its boxes.
TEST_P(EachForm, PaintsAndTellsTheWindowManagerItsStyle) {
    const FormCase& c = GetParam();
    std::unique_ptr<vcl::TForm> form(c.make(host_.get()));
    form->Show();
    ASSERT_TRUE(WaitManaged(form->Widget())) << c.name << " was not mapped";
    ExpectPaintedAsRendered(form.get(), c.name);
    ExpectWindowManagerView(form->Widget(), c.name, c.type, HostWindow(), c.boxes);
    // A fixed border style has one size, which the window manager keeps:
    // the user cannot drag the window larger.
    const auto [minimum, maximum] = SizeLimits(form->Widget()->winId());
    const bool sizeable =
        form->BorderStyle() == vcl::bsSizeable || form->BorderStyle() == vcl::bsSizeToolWin;
    const std::string size =
        std::to_string(form->ClientWidth()) + " by " + std::to_string(form->ClientHeight());
    if (sizeable) {
        EXPECT_EQ(maximum, "") << c.name;
    } else {
        EXPECT_EQ(minimum, size) << c.name;
        EXPECT_EQ(maximum, size) << c.name;
    }
    form->Hide();
}

INSTANTIATE_TEST_SUITE_P(Packages, EachForm, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase>& p) { return p.param.name; });

// A modal dialog belongs to the window it blocks: the password prompt that a
// run raises over its progress dialog stays above that one, and is marked
// modal.
TEST_F(RealDisplay, ModalDialogBelongsToTheWindowItBlocks) {
    std::unique_ptr<TFormVEKUnAPr> progress(new TFormVEKUnAPr(host_.get()));
    progress->Show();
    ASSERT_TRUE(WaitManaged(progress->Widget()));
    ExpectWindowManagerView(progress->Widget(), "Progress", kUtility, HostWindow(),
                            {false, false, false});

    std::unique_ptr<TFormVEKUnAPa> password(new TFormVEKUnAPa(host_.get()));
    const WId progressWindow = progress->Widget()->winId();
    bool inspected = false;
    vcl::test::ModalAnswerer answer(
        {vcl::test::Inspect(vcl::test::Click("BitBtnCancel"),
                            [&](QWidget* dialog) {
                                inspected = true;
                                ASSERT_TRUE(WaitManaged(dialog));
                                ExpectPaintedAsRendered(password.get(), "PasswordModal");
                                ExpectWindowManagerView(dialog, "PasswordModal", kUtility,
                                                        progressWindow, {true, false, false});
                                auto props = WindowProperties(dialog->winId());
                                EXPECT_NE(props["_NET_WM_STATE"].find("_NET_WM_STATE_MODAL"),
                                          std::string::npos);
                            })},
        30000);
    EXPECT_EQ(password->ShowModal(), vcl::mrCancel);
    EXPECT_TRUE(answer.Done()) << answer.Error();
    EXPECT_TRUE(inspected);
    progress->Hide();
}

// Shown again, a dialog comes back to the same place on the screen, frame
// or not (a form placed by its frame's position would move down by the
// height of the title bar at each showing).
TEST_F(RealDisplay, DialogShownAgainOpensWhereItWas) {
    std::unique_ptr<TFormVEKUnAFE> dialog(new TFormVEKUnAFE(host_.get()));
    QPoint first;
    for (int showing = 0; showing < 3; ++showing) {
        SCOPED_TRACE("showing " + std::to_string(showing));
        dialog->Show();
        ASSERT_TRUE(WaitManaged(dialog->Widget()));
        QWidget* w = dialog->Widget();
        // The window manager's placement has arrived once the geometry
        // holds; one that never settles fails the comparison below.
        QPoint at;
        (void)QTest::qWaitFor(
            [&] {
                const QPoint now = w->mapToGlobal(QPoint(0, 0));
                const bool settled = now == at;
                at = now;
                return settled;
            },
            2000);
        if (showing == 0) first = at;
        EXPECT_EQ(at, first);
        dialog->Hide();
        // As a user does, shown again after the window manager let it go.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Managed(w->winId()); }, 10000));
        QTest::qWait(200);  // its last word on the window (where it leaves it) arrives too
    }
}

// A message box raised from the main window belongs to it.
TEST_F(RealDisplay, MessageBoxBelongsToTheMainWindow) {
    bool inspected = false;
    vcl::test::ModalAnswerer answer({vcl::test::Inspect(vcl::test::ClickCaption("No"),
                                                        [&](QWidget* dialog) {
                                                            inspected = true;
                                                            ASSERT_TRUE(WaitManaged(dialog));
                                                            ExpectWindowManagerView(
                                                                dialog, "MessageBoxModal", kDialog,
                                                                HostWindow(), {true, false, false});
                                                        })},
                                    30000);
    EXPECT_EQ(vcl::MessageDlg("Overwrite?", vcl::mtConfirmation, vcl::mbYesNoCancel, 0), vcl::mrNo);
    EXPECT_TRUE(answer.Done()) << answer.Error();
    EXPECT_TRUE(inspected);
}

// The window the window manager calls active (_NET_ACTIVE_WINDOW), 0 without.
WId ActiveWindow() {
    QProcess xprop;
    xprop.start("xprop", {"-notype", "-root", "_NET_ACTIVE_WINDOW"});
    xprop.waitForFinished(5000);
    const std::string out = xprop.readAllStandardOutput().toStdString();
    auto hash = out.find('#');
    return hash == std::string::npos ? 0 : std::stoul(out.substr(hash + 1), nullptr, 0);
}

// A host that opens its archive at start shows its main form and at once the
// comment window: the keyboard goes to the window shown last, and the window
// manager and the application agree on it (the keys reach the window the
// window manager shows as active). Several starts, as the order in which the
// window manager maps the two varies.
TEST(RealDisplayFocus, KeyboardGoesToTheWindowShownLast) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run through run-on-xvfb.sh";
    for (int start = 0; start < 4; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        auto host = std::make_unique<vcl::TForm>(vcl::Application);
        host->SetCaption("Host");
        host->SetBorderStyle(vcl::bsSizeable);
        host->SetBounds(0, 0, 800, 600);
        vcl::Application->SetMainForm(host.get());
        host->Show();
        std::unique_ptr<TFormVEKUnACT> comment(new TFormVEKUnACT(host.get()));
        comment->Show();
        ASSERT_TRUE(WaitManaged(host->Widget()));
        ASSERT_TRUE(WaitManaged(comment->Widget()));
        QWindow* expected = comment->Widget()->windowHandle();
        const bool agreed = QTest::qWaitFor(
            [&] {
                return QGuiApplication::focusWindow() == expected &&
                       ActiveWindow() == comment->Widget()->winId();
            },
            10000);
        EXPECT_TRUE(agreed) << "Qt's focus window: "
                            << (QGuiApplication::focusWindow()
                                    ? QGuiApplication::focusWindow()->title().toStdString()
                                    : std::string("none"))
                            << ", the window manager's active window: 0x" << std::hex
                            << ActiveWindow() << " (comment 0x" << comment->Widget()->winId()
                            << ", host 0x" << host->Widget()->winId() << ")";
        comment->Hide();
        vcl::Application->SetMainForm(nullptr);
        comment.reset();
        host.reset();
    }
}

}  // namespace
