#pragma once
// A clickable picture (the panel pictures About, Configuration, Broadcasting): sized to its
// picture, never takes the focus, the pointing-hand cursor over it.
#include <QImage>
#include <QWidget>

namespace kelvari {

class PictureButton : public QWidget {
    Q_OBJECT
  public:
    // `draw` gives the picture at a device pixel ratio, so it is redrawn sharp on any screen.
    using Painter = QImage (*)(qreal dpr);
    explicit PictureButton(Painter draw, QWidget* parent = nullptr);

    QSize sizeHint() const override { return size_; }

  signals:
    // Left button pressed and released on the picture.
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Painter draw_;
    QSize size_;
    bool armed_ = false;
};

// The three panel pictures.
PictureButton* makeAboutPicture(QWidget* parent);          // Image9
PictureButton* makeConfigurationPicture(QWidget* parent);  // Image13
PictureButton* makeBroadcastingPicture(QWidget* parent);   // Image14

}  // namespace kelvari
