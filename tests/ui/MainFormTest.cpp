#include "MainFormSrc.h"
#include "UiTest.h"

class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    void startsTitledKadrix()
    {
        TMainForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Kadrix: "));
    }
};

KADRIX_UI_TEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
