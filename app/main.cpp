#include "Application.h"
#include "MainFormSrc.h"

#include <memory>

int main(int argc, char* argv[])
{
    std::unique_ptr<kadrix::Application> app;
    kadrix::Guarded([&] {
        app = std::make_unique<kadrix::Application>(argc, argv);
        app->LoadTranslations();
        auto form = std::make_unique<TMainForm>();
        form->show();
        app->exec();
    });
    return 0;
}
