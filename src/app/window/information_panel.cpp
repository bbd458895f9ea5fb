#include "app/window/information_panel.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <functional>

#include "app/window/link_launcher.h"
#include "app/window/panel_support.h"
#include "platform/project_info.h"

namespace kelvari {
namespace {

// Runs an action on a left click (press and release on the watched widget).
class ClickFilter : public QObject {
  public:
    ClickFilter(QWidget* watched, std::function<void()> action)
        : QObject(watched), action_(std::move(action)) {
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress &&
            event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint()))
            action_();
        return true;
    }

  private:
    std::function<void()> action_;
};

}  // namespace

InformationPanel::InformationPanel(PortAccessGrant portGrant, QWidget* window) : QWidget(window) {
    makeGreyPanel(this, 40, 128, 281, 161);
    runningOnCaption_ = placeCaption("Running on ", this, 0, 8);
    systemLine_ = new QLabel(this);
    systemLine_->setTextFormat(Qt::PlainText);
    // A long system line goes on in a second line under it.
    systemLine_->setWordWrap(true);
    systemLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The Windows fonts are narrower than their stand-ins: the line starts after its caption.
    const int lineLeft = std::max(56, runningOnCaption_->x() + runningOnCaption_->width());
    place(systemLine_, lineLeft, 8, width() - lineLeft, 2 * QFontMetrics(font()).height());
    homePageLink_ = placeCaption(kHomePage, this, 153, 57);
    mailLink_ = placeCaption(kMailAddress, this, 182, 72);
    // The captions end just before their links, however wide the font draws them.
    homePageCaption_ = placeCaption("HomePage:", this, 94, 58);
    homePageCaption_->move(std::min(94, homePageLink_->x() - 2 - homePageCaption_->width()), 58);
    mailCaption_ = placeCaption("email:", this, 152, 72);
    mailCaption_->move(std::min(152, mailLink_->x() - 2 - mailCaption_->width()), 72);
    for (QLabel* link : {homePageLink_, mailLink_}) {
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
        QPalette pal = link->palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        link->setPalette(pal);
        link->adjustSize();
        link->setCursor(Qt::PointingHandCursor);
    }

    // No line for an address the project does not have yet.
    homePageCaption_->setVisible(kHomePageShown);
    homePageLink_->setVisible(kHomePageShown);
    mailCaption_->setVisible(kMailAddressShown);
    mailLink_->setVisible(kMailAddressShown);

    launcher_ = new LinkLauncher(portGrant, this);
    new ClickFilter(homePageLink_, [this] { openHomePage(); });
    new ClickFilter(mailLink_, [this] { startMail(); });
}

void InformationPanel::showSystemLine(const std::string& text) {
    systemLine_->setText(QString::fromStdString(text));
}

void InformationPanel::openHomePage() { launcher_->openAddress(homePageLink_->text()); }

void InformationPanel::startMail() {
    launcher_->startMail(mailLink_->text(), window()->windowTitle());
}

}  // namespace kelvari
