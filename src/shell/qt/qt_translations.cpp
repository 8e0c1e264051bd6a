#include "shell/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <iostream>

namespace fw::shell::qt {

namespace {

// Texts of the file dialog that Qt 6.4's Chinese catalogues do not carry
// yet (they were renamed or added after the catalogues were made): the type
// column's words and the web view's name for a page's accepted file types.
struct MissingText {
    const char* context;
    const char* source;
    const char* text;
};
constexpr MissingText kMissingTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "文件夹"},
    {"QAbstractFileIconProvider", "Drive", "驱动器"},
    {"QAbstractFileIconProvider", "Unknown", "未知"},
    {"FilePickerController", "Accepted types (%1)", "支持的类型 (%1)"},
};

// Asked after Qt's own catalogues (installed first, so asked last).
class MissingTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        for (const MissingText& t : kMissingTexts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(source, t.source) == 0) return QString::fromUtf8(t.text);
        return {};
    }
};

}  // namespace

void load_qt_translations(QCoreApplication& app) {
    QCoreApplication::installTranslator(new MissingTexts(&app));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale locale(QString::fromLatin1(kInterfaceLocale));
    // qtbase: the dialogs and standard buttons; qtwebengine: what the web
    // views add to them.
    for (const char* catalogue : {"qtbase", "qtwebengine"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator))
            continue;
        delete translator;
        std::cerr << "无法加载 Qt 的中文界面文字（" << folder.toStdString() << "/" << catalogue << "_"
                  << kInterfaceLocale << ".qm），系统对话框将显示英文" << std::endl;
    }
}

}  // namespace fw::shell::qt
