/*
 * Runs the main window as a QDialog, with the picture list pane on the left, the settings pane on
 * the right, buttons, header links and painted frames. Each pane comes from the options or from a
 * default factory. The export runner can be injected, and it defaults to a modal progress window.
 * Generating commits the panel to the settings first. Several presets take their own path.
 * Otherwise the request is checked for refusals, a destination is chosen, a plan is built and run,
 * and the list is cleared when the run succeeds. Closing the window also commits the panel.
 */
#include "MainWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include "AboutBox.h"
#include "Artwork.h"
#include "ControlNames.h"
#include "ExportFolder.h"
#include "GenerateRules.h"
#include "GifFileChoice.h"
#include "MakerSite.h"
#include "PictureSupply.h"
#include "ProgramPaths.h"
#include "PresetOutputs.h"
#include "ProgressWindow.h"
#include "SetMgr.h"
#include "Shell.h"
#include "UpdatePrompt.h"
#include "UserDialogs.h"

namespace {

namespace Id = MainWindowId;

// Colours of the painted decoration.
const QColor kFramePen(0xD5, 0xE0, 0xE5);  // 0x00E5E0D5 as 0x00BBGGRR
const QColor kHintGrey(0x80, 0x80, 0x80);
constexpr int kFrameRadius = 10;
constexpr int kPanelWidth = 385;
constexpr int kHeaderPictureSize = 20;

// Each entry pairs a control id and a caption with a page name, which MakerSite::LocalPage turns
// into an address.
struct Link {
  int id;
  const char* caption;
  const char* page;  // a help page of the program folder
};
// The captions are only marked for translation here. They are translated where they are used, in
// the constructor, under the "MainWindow" context.
const Link kLinks[] = {
    {Id::kLinkGuide, QT_TRANSLATE_NOOP("MainWindow", "使用教程"), "vd-guide.html"},
    {Id::kLinkFaq, QT_TRANSLATE_NOOP("MainWindow", "常见问题"), "vd-faq.html"},
    {Id::kLinkTips, QT_TRANSLATE_NOOP("MainWindow", "开店技巧"), "vd-tips.html"},
    {Id::kLinkHome, QT_TRANSLATE_NOOP("MainWindow", "泽沃官网"), "index.html"},
};

// The target and the caption are HTML-escaped, so characters such as & or < in a folder path
// cannot break the markup. The tooltip shows the raw target.
QLabel* MakeLink(QWidget* parent, const QString& objectName, const QString& caption,
                 const QString& target) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setText(QStringLiteral("<a href=\"%1\" style=\"color:#1a5fb4;\">%2</a>")
                     .arg(target.toHtmlEscaped(), caption.toHtmlEscaped()));
  label->setTextFormat(Qt::RichText);
  label->setCursor(Qt::PointingHandCursor);
  label->setToolTip(target);
  return label;
}

// Returns true only when the progress dialog ends accepted. Generate clears the list on that
// result.
bool RunProgressWindow(QWidget* parent, ExportPlan plan) {
  ProgressWindow window(std::move(plan), parent);
  return window.exec() == QDialog::Accepted;
}

}  // namespace

// Delegates with default options, so both panes and the export runner take their defaults.
MainWindow::MainWindow(QWidget* parent) : MainWindow(MainWindowOptions{}, parent) {}

MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QDialog(parent), runExport_(std::move(options.runExport)) {
  setObjectName(QStringLiteral("102"));
  setWindowTitle(QStringLiteral("Gallivo"));
  setWindowIcon(QIcon(QPixmap::fromImage(DrawAppIcon(64))));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAcceptDrops(true);
  // The default runner is used when none is injected.
  if (!runExport_) runExport_ = RunProgressWindow;

  // The list must exist before the settings pane, because the default settings pane takes
  // list_->Supply(). Reparenting to this window also covers injected panes built without this
  // parent.
  list_ = options.list ? std::move(options.list) : MakeDefaultListPane(this);
  list_->Widget()->setParent(this);
  settings_ = options.settings ? std::move(options.settings)
                               : MakeDefaultSettingsPane(list_->Supply(), this);
  settings_->Widget()->setParent(this);

  addPictures_ =
      MakeIdButton(this, Id::kAddPictures, QCoreApplication::translate("MainWindow", "添加图片..."));
  addFolder_ = MakeIdButton(this, Id::kAddFolder, QCoreApplication::translate("MainWindow", "添加文件夹..."));
  clearList_ = MakeIdButton(this, Id::kClearList, QCoreApplication::translate("MainWindow", "清空列表"));
  generate_ = MakeIdButton(this, Id::kGenerate, QCoreApplication::translate("MainWindow", "生成图片 ..."));
  QFont bold = generate_->font();
  bold.setBold(true);
  generate_->setFont(bold);
  // The checkbox starts hidden and is shown by the list's pkv callback. It is never hidden again.
  // Each click writes straight to the settings.
  pkvToJpg_ = new QCheckBox(QCoreApplication::translate("MainWindow", "将pkv格式转换成jpg格式"), this);
  pkvToJpg_->setObjectName(idName(Id::kPkvToJpg));
  pkvToJpg_->setChecked(CSetMgr::Instance().bPkvToJpg() != 0);
  pkvToJpg_->hide();
  for (const Link& link : kLinks) {
    const QUrl target = MakerSite::LocalPage(QLatin1String(link.page));
    QLabel* label =
        MakeLink(this, idName(link.id), QCoreApplication::translate("MainWindow", link.caption), target.toString());
    // The address itself, not the label's href text: a program folder may hold any character.
    connect(label, &QLabel::linkActivated, this, [target] { OpenUrlWithDesktop(target); });
    links_.push_back(label);
  }
  // The "about:" target is only the link's text. ShowAbout takes no arguments and ignores it.
  about_ = MakeLink(this, QStringLiteral("about"), QCoreApplication::translate("MainWindow", "关于"),
                    QStringLiteral("about:"));
  connect(about_, &QLabel::linkActivated, this, &MainWindow::ShowAbout);

  connect(addPictures_, &QPushButton::clicked, this, [this] { list_->AddPictures(); });
  connect(addFolder_, &QPushButton::clicked, this, [this] { list_->AddFolder(); });
  connect(clearList_, &QPushButton::clicked, this, &MainWindow::ClearList);
  connect(generate_, &QPushButton::clicked, this, &MainWindow::Generate);
  connect(pkvToJpg_, &QCheckBox::clicked, this,
          [](bool checked) { CSetMgr::Instance().set_bPkvToJpg(checked ? 1 : 0); });
  // The first callback keeps the clear button in step with the list. The second shows the pkv
  // checkbox.
  list_->Notify(this, [this](int count) { OnCountChanged(count); }, [this] { pkvToJpg_->show(); });
  // This call covers pictures already in the list, for which no countChanged signal will come.
  OnCountChanged(list_->Count());

  // PlaceControls subtracts fixed margins, and the list's width w-475 would go negative below 475.
  // A minimum size keeps those offsets meaningful.
  setMinimumSize(kInitialWidth, kInitialHeight);
  resize(kInitialWidth, kInitialHeight);
  PlaceControls();

  // The prompt is kept only when it started. Otherwise it is destroyed at the end of this block.
  if (options.checkForUpdates) {
    const QString library = options.updaterLibrary.isEmpty()
                                ? ProgramFolder() + QStringLiteral("libZlvUp.so")
                                : options.updaterLibrary;
    auto prompt = std::make_unique<UpdatePrompt>(this, library);
    if (prompt->Started()) updates_ = std::move(prompt);
  }
}

MainWindow::~MainWindow() = default;

void MainWindow::OnCountChanged(int count) { clearList_->setEnabled(count > 0); }

// This is a worked example with w=1000 and h=700. The list sits at (30,105) with size 525×535. The
// panel sits at (595,70) with size 385×575, and the clear button's x is 555-90=465.
void MainWindow::PlaceControls() {
  const int w = width(), h = height();
  // The list: the client area less 30 left, 105 top, 445 right, 60 bottom.
  list_->Widget()->setGeometry(30, 105, w - 30 - 445, h - 105 - 60);
  // The panel: 385 wide, 20 from the right, from 70 below the top to 55 above the bottom.
  settings_->Widget()->setGeometry(w - 20 - kPanelWidth, 70, kPanelWidth, h - 70 - 55);

  const int row = 66, buttonHeight = 30;
  addPictures_->setGeometry(30, row, 100, buttonHeight);
  addFolder_->setGeometry(138, row, 110, buttonHeight);
  const int listRight = w - 445;
  clearList_->setGeometry(listRight - 90, row, 90, buttonHeight);
  const QSize box = pkvToJpg_->sizeHint();
  // The checkbox is centred vertically in the button row. Its width runs from x=258 to 8 px before
  // the clear button, clamped at 0. With w=1000 that width is 555-90-8-258=199.
  pkvToJpg_->setGeometry(258, row + (buttonHeight - box.height()) / 2,
                         qMax(0, listRight - 90 - 8 - 258), box.height());
  generate_->setGeometry(w - 20 - 160, h - 47, 160, 38);

  // Links along the top right, right-aligned.
  int x = w - 18;
  std::vector<QLabel*> row0(links_);
  row0.push_back(about_);
  // The labels are walked from last to first, starting at w-18, so the about label sits rightmost.
  // Each label moves x left by its own width plus a 16 px gap.
  for (auto it = row0.rbegin(); it != row0.rend(); ++it) {
    const QSize size = (*it)->sizeHint();
    x -= size.width();
    (*it)->setGeometry(x, 12, size.width(), size.height());
    x -= 16;
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Every size change re-runs the fixed-offset layout.
  PlaceControls();
}

// The 0.5 offsets place each 1 px antialiased line on pixel centres. With w=1000, the list frame
// spans x from 15.5 to 569.5, and the panel frame spans x from 584.5 to 989.5 (width 405).
void MainWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = width(), h = height();
  p.fillRect(rect(), Qt::white);
  p.setPen(QPen(kFramePen, 1));
  p.setBrush(Qt::NoBrush);
  // Around the list area and around the panel area.
  p.drawRoundedRect(QRectF(15.5, 35.5, w - 445 - 15 + 14, h - 35 - 52), kFrameRadius, kFrameRadius);
  p.drawRoundedRect(QRectF(w - 20 - kPanelWidth - 10.5, 35.5, kPanelWidth + 20, h - 35 - 52),
                    kFrameRadius, kFrameRadius);
  // The header pictures are drawn again on every paint, at the top left of each frame.
  p.drawImage(QPoint(25, 40), DrawHeaderPicture(HeaderPicture::AddPictures, kHeaderPictureSize));
  p.drawImage(QPoint(w - 395, 40), DrawHeaderPicture(HeaderPicture::Settings, kHeaderPictureSize));

  p.setPen(Qt::black);
  QFont headline = font();
  headline.setPointSize(14);
  headline.setBold(true);
  p.setFont(headline);
  p.drawText(QRect(10, 6, w - 20, 28), Qt::AlignLeft | Qt::AlignVCenter,
             QCoreApplication::translate("MainWindow", "简单2步，批量制作精美Vendaro图片！"));

  QFont caption = font();
  caption.setBold(true);
  p.setFont(caption);
  p.drawText(QRect(50, 40, 200, 22), Qt::AlignLeft | Qt::AlignVCenter,
             QCoreApplication::translate("MainWindow", "添加图片"));
  p.drawText(QRect(w - 370, 40, 200, 22), Qt::AlignLeft | Qt::AlignVCenter,
             QCoreApplication::translate("MainWindow", "图片生成设置"));

  QFont hint = font();
  hint.setPixelSize(12);
  p.setFont(hint);
  p.setPen(kHintGrey);
  p.drawText(QRect(30, h - 42, w - 30 - 200, 26), Qt::AlignLeft | Qt::AlignVCenter,
             QCoreApplication::translate("MainWindow", "提示：双击图片可启用泽沃图片编辑器编辑图片。"));
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // The main window is closed with its close button, not with Escape; and it has no default
  // button: Enter in a field of the panel commits that field (the field has done so) and
  // presses nothing.
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  // Every other key gets the dialog's normal handling.
  QDialog::keyPressEvent(event);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(QCoreApplication::translate("MainWindow", "关于 Gallivo(&A)..."), this,
                 &MainWindow::ShowAbout);
  menu.exec(event->globalPos());
}

// Only drags that carry URLs are accepted, so the drop cursor shows only for those.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  // Addresses that are not local files are ignored. Each local path goes to the list's AddPath.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) list_->AddPath(url.toLocalFile());
  event->acceptProposedAction();
}

void MainWindow::ShowAbout() {
  // The dialog is modal, and it is destroyed when exec returns.
  AboutBox box(this);
  box.exec();
}

void MainWindow::done(int result) {
  // Accepting, rejecting and closing the dialog all pass through done, so the panel's values reach
  // the settings before the window goes.
  settings_->PanelToSettings();
  QDialog::done(result);
}

void MainWindow::ClearList() {
  // Clearing is refused while a folder scan runs, and the user is told why.
  if (list_->IsScanning()) {
    UserDialogs::Current().Inform(this, GenerateText::Scanning());
    return;
  }
  list_->RemoveAll();
}

void MainWindow::Generate() {
  // The panel is committed first, so the refusal checks and the plan read the values just typed.
  // With one preset or none, the single-output path is taken.
  settings_->PanelToSettings();
  if (const QStringList presets = settings_->RunPresets(); presets.size() > 1) {
    GenerateWithPresets(presets);
    return;
  }
  const int count = list_->Count();
  // A refusal is an optional message. When one is present, nothing is chosen or run.
  if (auto refusal = MainWindowRefusal(count, CSetMgr::Instance().Data(), list_->IsScanning())) {
    UserDialogs::Current().Inform(this, *refusal);
    return;
  }
  // ChooseDestination stores the export folder, or the GIF path, before the plan is built, because
  // MakeExportPlan reads them from the settings.
  if (!ChooseDestination()) return;
  // The plan copies the list: the progress window is modal and no scan runs, so the pictures
  // cannot change during the run anyway.
  const PictureSupply* supply = list_->Supply();
  ExportPlan plan =
      MakeExportPlan(CSetMgr::Instance().Data(), supply ? supply->Pictures() : std::vector<PictureItem>{});
  // The list is emptied only after a run reports success.
  if (runExport_(this, std::move(plan))) ClearList();
}

// The checks run in a fixed order: an empty list, then a running scan, then showcase GIF mode,
// which cannot be combined with presets.
void MainWindow::GenerateWithPresets(const QStringList& presets) {
  CSetMgr& settings = CSetMgr::Instance();
  UserDialogs& dialogs = UserDialogs::Current();
  const int count = list_->Count();
  // The list's own refusals first (no pictures, a scan still running), then the showcase.
  if (count == 0) {
    dialogs.Inform(this, GenerateRefusal(0, settings.Data()));
    return;
  }
  if (list_->IsScanning()) {
    dialogs.Inform(this, GenerateText::Scanning());
    return;
  }
  if (settings.bPhotoGIF()) {
    dialogs.Inform(this, GenerateText::ShowcaseWithPresets());
    return;
  }
  const QString folder = dialogs.ChooseFolder(this, GenerateText::FolderTitle());
  if (folder.isEmpty()) return;
  PresetOutputs made = MakePresetOutputs(settings, presets, folder);
  // made.missing tells a preset that was not found apart from one that cannot be used, and each
  // gets its own message.
  if (!made.Ok()) {
    dialogs.Inform(this, made.missing ? GenerateText::PresetMissing(made.failedPreset)
                                      : GenerateText::PresetUnusable(made.failedPreset, made.why));
    return;
  }
  if (const OutputsReady ready = PrepareOutputs(count, made.outputs); !ready.Ok()) {
    // A non-empty refusal names the preset that refuses. Otherwise the output folder could not be
    // made.
    dialogs.Inform(this, !ready.refusal.isEmpty()
                             ? GenerateText::PresetRefusal(ready.name, ready.refusal)
                             : GenerateText::FolderNotMade(QDir::toNativeSeparators(ready.folder), ready.why));
    return;
  }
  // The export folder is stored only after every check has passed, so a refused run leaves the
  // setting as it was.
  settings.set_strExportDir(AsExportFolder(folder));
  const PictureSupply* supply = list_->Supply();
  ExportPlan plan = MakeMultiOutputPlan(settings.Data(), folder, std::move(made.outputs),
                                        supply ? supply->Pictures() : std::vector<PictureItem>{});
  if (runExport_(this, std::move(plan))) ClearList();
}

// Returns false when the user cancels, and the settings are then left untouched. In GIF mode, the
// export folder becomes the folder of the chosen GIF, and the GIF path is stored as well.
bool MainWindow::ChooseDestination() {
  CSetMgr& settings = CSetMgr::Instance();
  UserDialogs& dialogs = UserDialogs::Current();
  if (settings.bPhotoGIF()) {
    const QString gif = ChooseGifFile(this, dialogs);
    if (gif.isEmpty()) return false;
    settings.set_strExportDir(AsExportFolder(QFileInfo(gif).absolutePath()));
    settings.set_strGIFPath(gif);
    return true;
  }
  const QString folder = dialogs.ChooseFolder(this, GenerateText::FolderTitle());
  if (folder.isEmpty()) return false;
  settings.set_strExportDir(AsExportFolder(folder));
  return true;
}
