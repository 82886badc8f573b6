// Screenshots of a form with styled buttons and an open popup, in light and dark.
#include "base/core/KT.Services.h"
#include "base/ui/KT.InterfaceColorType.h"
#include "ui/kit/KT.Button.h"
#include "ui/kit/KT.Forms.h"
#include "ui/kit/KT.ImageCollection.h"
#include "ui/kit/KT.InterfaceColor.h"
#include "ui/kit/KT.PictureHelper.h"
#include "ui/kit/KT.Popup.h"
#include "ui/kit/KT.StyleResource.h"
#include "ui/test/KT.GoldenImage.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A popup that paints its background and border from the style.
class TStyledPopup : public TktPopupForm {
public:
    using TktPopupForm::TktPopupForm;

protected:
    void paintEvent(QPaintEvent* Event) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(TktStyleResource::GetColor(u"kt.window.bk1.clr", u"")));
        painter.setPen(QColor::fromRgba(TktStyleResource::GetColor(u"kt.window.border.clr", u"")));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        TktPopupForm::paintEvent(Event);
    }
};

QImage DrawFormAndPopup(TktInterfaceColorType Color) {
    auto old = KTServices::Exchange(std::make_shared<TktInterfaceColorState>());
    ImageCollections().Register(LoadThemeCollection(u"ic_app", "/usr/share/icons/Adwaita"));
    TktForm form;
    TktInterfaceColorSelector selector(&form);
    selector.SetActiveColor(Color);
    form.setAutoFillBackground(true);
    form.resize(300, 90);
    TktPictureHelper golive(u"ic_app", u"golive");
    const char* texts[] = {"Normal", "Selected", "Go live"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new TktButton(&form);
        button->setText(texts[i]);
        button->setGeometry(10 + i * 95, 10, 85, 25);
        button->SetStaysSelected(true);
        if (i == 1)
            button->SetIsSelected(true);
        if (i == 2)
            button->SetPicture(QIcon(QPixmap::fromImage(golive.Render(16, 16))));
    }
    TStyledPopup popup(&form);
    popup.resize(120, 40);
    auto* item = new TktSpeedButton(&popup);
    item->setText("Popup item");
    item->setGeometry(5, 7, 110, 25);
    QImage picture(300, 140, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.drawImage(0, 0, form.grab().toImage());
    painter.drawImage(10, 95, popup.grab().toImage());
    painter.end();
    ImageCollections().Unregister(u"ic_app");
    KTServices::Exchange(old);
    return picture;
}

TEST(KitGolden, FormWithButtonsAndPopupLight) {
    EXPECT_TRUE(MatchesGolden(DrawFormAndPopup(TktInterfaceColorType::icLight), "ui/kit", 8));
}

TEST(KitGolden, FormWithButtonsAndPopupDark) {
    EXPECT_TRUE(MatchesGolden(DrawFormAndPopup(TktInterfaceColorType::icDark), "ui/kit", 8));
}

} // namespace
