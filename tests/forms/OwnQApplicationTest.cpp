// Runs without a QApplication of its own: the library's application
// object must create one, and delete only that one.

#include "platform/forms/Application.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvex::forms;

TEST(OwnQApplication, CreatedWhenTheHostHasNoneAndDeletedWithTheApplicationObject)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (int round = 0; round < 2; ++round) { // a library loaded, unloaded and loaded again
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
        Application().Initialize();
        ASSERT_NE(qApp, nullptr);
        EXPECT_TRUE(Application().OwnsQApplication());

        QPointer<TForm> form = Application().CreateForm<TForm>(); // owned by the application
        auto* button = new TButton(QStringLiteral("&Sair"), form);
        int clicks = 0;
        button->OnClick = [&](QObject*) { ++clicks; };
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks, 1);

        DestroyApplication();
        EXPECT_FALSE(form);
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
    }
}
