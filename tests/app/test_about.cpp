/*
 * Tests the about box: how a typed password sets or clears the two mode flags kept in the
 * settings, how the first key press reveals the hidden, masked password field instead of pressing
 * OK, how clicking a model picture applies the password, sets the model family and accepts the
 * dialog, and how develop mode opens with the field already filled.
 */
#include "app/frmabout.h"
#include "app/programsettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(AboutBox, PasswordRules)
{
    ProgramSettings s;
    frmAbout::ApplyPassword("", s);
    EXPECT_EQ(s.DevelopMode, 0);
    frmAbout::ApplyPassword(s.DevelopPassword, s);
    EXPECT_EQ(s.DevelopMode, 1);
    frmAbout::ApplyPassword(s.QuoddlexPassword, s);
    EXPECT_EQ(s.QuoddlexMode, 1);
    EXPECT_EQ(s.DevelopMode, 1);
    // A wrong password clears both flags, even ones a right password set just before.
    frmAbout::ApplyPassword("wrong", s);
    EXPECT_EQ(s.DevelopMode, 0);
    EXPECT_EQ(s.QuoddlexMode, 0);
    s.DevelopPassword = "changed"; // the secret comes from the settings
    frmAbout::ApplyPassword("changed", s);
    EXPECT_EQ(s.DevelopMode, 1);
}

TEST(AboutBox, FirstKeyRevealsThePasswordFieldAndModelPicturesActAsOk)
{
    ProgramSettings s;
    frmAbout box(s);
    box.show();
    EXPECT_TRUE(box.txtPassword->isHidden());
    EXPECT_EQ(box.txtPassword->echoMode(), QLineEdit::Password);
    QTest::keyClick(static_cast<QWidget*>(box.cmdOK), Qt::Key_Space, Qt::NoModifier); // focus on OK: still the field's
    EXPECT_FALSE(box.txtPassword->isHidden());
    EXPECT_EQ(box.txtPassword->text(), " ");
    EXPECT_NE(box.result(), QDialog::Accepted);
    // With the second password typed, clicking the fifth picture acts as OK: it applies the
    // password, sets family 2 and accepts the dialog.
    box.txtPassword->setText(s.QuoddlexPassword);
    QTest::mouseClick(box.picModel[4], Qt::LeftButton);
    EXPECT_EQ(s.ModelFamily, 2);
    EXPECT_EQ(s.QuoddlexMode, 1);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_TRUE(box.picModel[9]->isHidden());

    // Pictures map in threes to families 1, 2 and 3; the tenth, hidden one maps to 0.
    const int expected[10] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(frmAbout::ModelFamilyForPicture(i), expected[i]);
}

TEST(AboutBox, DevelopModeOpensWithThePasswordPrefilledButHidden)
{
    ProgramSettings s;
    s.DevelopMode = 1;
    frmAbout box(s);
    EXPECT_FALSE(box.txtPassword->isHidden());
    // Never let a failure print the secret.
    EXPECT_TRUE(box.txtPassword->text() == s.DevelopPassword) << "prefilled password differs";
    EXPECT_EQ(box.txtPassword->echoMode(), QLineEdit::Password);
}
