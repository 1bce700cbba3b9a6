/*
 * Builds the modal about dialog: the program icon, a rich-text label with the version and one
 * link, and a single OK button that accepts the dialog. Activating the link always opens
 * MakerSite::Home() on the desktop, whatever the link's href says. LayOutIconMessage then places
 * the icon, the text and the buttons, with 380 passed through as given.
 */
#include "AboutBox.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include "Artwork.h"
#include "ControlNames.h"
#include "IconMessageLayout.h"
#include "MakerSite.h"
#include "Shell.h"

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(idName(kId));
  setWindowTitle(QCoreApplication::translate("AboutBox", "关于 Gallivo"));
  auto* icon = new QLabel(this);
  icon->setPixmap(QPixmap::fromImage(DrawAppIcon(64)));
  icon->setAlignment(Qt::AlignTop);
  auto* text = new QLabel(this);
  text->setObjectName(QStringLiteral("aboutText"));
  text->setTextFormat(Qt::RichText);
  text->setText(QCoreApplication::translate("AboutBox",
                                            "<p><b style=\"font-size:14pt;\">Gallivo</b> %1</p>"
                                            "<p>为Vendaro卖家批量处理商品图片：图片瘦身、边框与圆角、"
                                            "文字或图片水印、动态展示图片。</p>"
                                            "<p><a href=\"home\">%2</a></p>")
                    .arg(QStringLiteral(GALLIVO_VERSION_TEXT),
                         QCoreApplication::translate("AboutBox", "关于本程序、版本与源代码")));
  text->setWordWrap(true);
  // The href "home" is only a marker. The lambda ignores the activated link text and opens the
  // same home address every time.
  connect(text, &QLabel::linkActivated, this, [] { OpenUrlWithDesktop(MakerSite::Home()); });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QCoreApplication::translate("AboutBox", "确定"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // The layout is built last, so the icon, the text and the buttons must all exist before this
  // call.
  LayOutIconMessage(this, icon, text, buttons, 380);
}
