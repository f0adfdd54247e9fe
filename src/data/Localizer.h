#pragma once
// The grid and editor pack's localiser: replacement texts for the pack's
// own captions, read from a translation file, in one of the languages the
// file defines.
//
// File format (UTF-8, "traducaodevexpress.ini"): one section per language,
// in the order the languages are numbered (index 0 is the first section);
// each entry of a section is "key=text". Blank lines and lines starting
// with ';' or '#' are ignored; text outside any section is ignored.
//
//   [Portuguese]
//   Grid.NoDataToDisplay=<Nenhum dado para exibir>
//   [Spanish]
//   Grid.NoDataToDisplay=<No hay datos para mostrar>

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace orvex::data {

class Localizer {
public:
    // Replaces everything loaded before. Raises std::runtime_error when the
    // file cannot be read.
    void LoadFromFile(const QString& path);

    QStringList Languages() const;
    int LanguageCount() const { return static_cast<int>(m_languages.size()); }

    // The selected language's index, -1 for none. Setting an index outside
    // the file's languages selects none.
    int LanguageIndex() const { return m_index; }
    void SetLanguageIndex(int index);

    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    // The text of key in the selected language when the localiser is
    // active and the language has one; otherwise fallback.
    QString Text(const QString& key, const QString& fallback) const;

private:
    struct Language {
        QString name;
        QHash<QString, QString> texts;
    };
    std::vector<Language> m_languages;
    int m_index = -1;
    bool m_active = false;
};

} // namespace orvex::data
