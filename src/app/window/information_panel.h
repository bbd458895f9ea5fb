#pragma once
// The information panel: the system line and the maker's home page and mail links.
#include <QWidget>
#include <string>

#include "platform/ports/port_access_check.h"

class QLabel;

namespace kelvari {

class LinkLauncher;

class InformationPanel : public QWidget {
    Q_OBJECT
  public:
    // Programs the links start give `portGrant` back first.
    InformationPanel(PortAccessGrant portGrant, QWidget* window);

    void showSystemLine(const std::string& text);

    // The links' actions, as a click on them runs them.
    void openHomePage();
    void startMail();

    QLabel* runningOnCaption() const { return runningOnCaption_; }
    QLabel* systemLine() const { return systemLine_; }
    QLabel* homePageCaption() const { return homePageCaption_; }
    QLabel* homePageLink() const { return homePageLink_; }
    QLabel* mailCaption() const { return mailCaption_; }
    QLabel* mailLink() const { return mailLink_; }
    LinkLauncher* launcher() const { return launcher_; }

  private:
    QLabel* runningOnCaption_;
    QLabel* systemLine_;
    QLabel* homePageCaption_;
    QLabel* homePageLink_;
    QLabel* mailCaption_;
    QLabel* mailLink_;
    LinkLauncher* launcher_;
};

}  // namespace kelvari
