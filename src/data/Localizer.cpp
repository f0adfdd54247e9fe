/*
 * Parses a sectioned key=text file into one hash per language and answers lookups from the
 * selected one. Loading clears the selection but not the active flag, so a language index has to
 * be set after each load; until then lookups return their fallback.
 */
#include "data/Localizer.h"

#include <QFile>

#include <stdexcept>

namespace orvex::data {

void Localizer::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível ler o arquivo de tradução \"%1\": %2")
                                     .arg(path, file.errorString())
                                     .toStdString());

    // Filled aside, so that the members change only after the whole file has been parsed.
    std::vector<Language> languages;
    const QString content = QString::fromUtf8(file.readAll());
    for (QString line : content.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        // A section name that occurs twice makes two languages, each with its own index.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            languages.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        // The first '=' divides the entry: "A=b=c" gives key "A" and text "b=c". With '=' in first
        // place there is no key, and the line is skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || languages.empty())
            continue;
        // A key repeated within a section keeps its last text.
        languages.back().texts.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    m_languages = std::move(languages);
    m_index = -1;
}

QStringList Localizer::Languages() const
{
    QStringList names;
    for (const Language& language : m_languages)
        names << language.name;
    return names;
}

void Localizer::SetLanguageIndex(int index) { m_index = (index >= 0 && index < LanguageCount()) ? index : -1; }

QString Localizer::Text(const QString& key, const QString& fallback) const
{
    if (!m_active || m_index < 0)
        return fallback;
    // SetLanguageIndex and LoadFromFile keep m_index either -1 or inside the list, so no bounds
    // check is needed here.
    return m_languages[static_cast<size_t>(m_index)].texts.value(key, fallback);
}

} // namespace orvex::data
