/*
 * Builds a small form around one receiver and carries its band settings both ways. refresh() reads
 * the device, the stored region and the sensitivity into the widgets, and applyChoices() writes
 * the two editable ones back when OK is pressed. The constructor leaves the region list empty, so
 * refresh() has to run before the choices are shown or applied. Cancel only closes the dialog:
 * edited values stay in the widgets until the next refresh().
 */
#include "app/window/band_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "core/receiver/receiver.h"

namespace kelvari {

BandDialog::BandDialog(Receiver& receiver, QWidget* owner) : QDialog(owner), receiver_(receiver) {
    setObjectName(QStringLiteral("bandDialog"));
    setWindowTitle(QStringLiteral("Kelvari band"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    deviceBands_ = new QLabel(this);
    deviceBands_->setObjectName(QStringLiteral("deviceBands"));
    deviceBands_->setTextFormat(Qt::PlainText);
    deviceBands_->setWordWrap(true);
    form->addRow(QStringLiteral("The device receives:"), deviceBands_);
    region_ = new QComboBox(this);
    region_->setObjectName(QStringLiteral("regionChoice"));
    form->addRow(QStringLiteral("&Region:"), region_);
    sensitivity_ = new QSpinBox(this);
    sensitivity_->setObjectName(QStringLiteral("sensitivity"));
    sensitivity_->setRange(StationTest::kMinSensitivity, StationTest::kMaxSensitivity);
    sensitivity_->setSuffix(QStringLiteral(" % of full scale"));
    sensitivity_->setToolTip(
        QStringLiteral("How strong a signal counts as a station when Kelvari scans itself"));
    form->addRow(QStringLiteral("&Station at:"), sensitivity_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // The choices are applied before accept(), so code that reacts to the acceptance finds the
    // receiver already set.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        applyChoices();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void BandDialog::refresh() {
    const std::optional<RadioDeviceInfo> device = receiver_.radioDeviceInfo();
    deviceBands_->setText(device ? QString::fromStdString(deviceBandsText(*device))
                                 : QStringLiteral("nothing known while the device is not open"));
    // Emptied first, as addItem() below would otherwise append the offers to those of the last
    // call.
    region_->clear();
    const Region chosen = receiver_.findingChoices().region();
    auto* items = qobject_cast<QStandardItemModel*>(region_->model());
    for (const RegionOffer& offer : regionOffers(device)) {
        // The region travels as the item's data, so applyChoices() does not depend on the order of
        // the list. The item just added is the last one: after the third offer count() is 3 and
        // its index is 2.
        region_->addItem(QString::fromStdString(offer.text), int(offer.region));
        // Shown, so the user sees why it is missing, but not to be chosen; the region stored
        // stays chosen.
        if (!offer.receivable && offer.region != chosen && items)
            items->item(region_->count() - 1)->setEnabled(false);
        if (offer.region == chosen) region_->setCurrentIndex(region_->count() - 1);
    }
    sensitivity_->setValue(receiver_.findingChoices().sensitivity());
}

void BandDialog::applyChoices() {
    receiver_.setRegion(Region(region_->currentData().toInt()));
    receiver_.setSensitivity(sensitivity_->value());
}

}  // namespace kelvari
