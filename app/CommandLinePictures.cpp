#include "CommandLinePictures.h"

#include <QDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "MainWindowParts.h"

QStringList PicturePathsFromArguments(const QStringList& arguments, const QString& workingFolder) {
  const QDir base(workingFolder);
  QStringList paths;
  bool optionsEnded = false;
  for (const QString& argument : arguments) {
    if (argument.isEmpty()) continue;
    if (!optionsEnded && argument == QLatin1String("--")) {
      optionsEnded = true;
      continue;
    }
    // Options of a desktop or a launcher meant for another program: not pictures.
    if (!optionsEnded && argument.startsWith(QLatin1Char('-'))) continue;
    QString path = argument;
    // Some file managers hand over addresses even for %F; remote ones are not ours to read.
    // After "--" every argument is a path, however it reads.
    if (!optionsEnded && argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
      const QUrl url(argument);
      if (!url.isLocalFile()) continue;
      path = url.toLocalFile();
    } else if (!optionsEnded && argument.contains(QLatin1String("://"))) {
      continue;
    }
    paths << QDir::cleanPath(base.absoluteFilePath(path));
  }
  return paths;
}

void AddPicturesWhenShown(QWidget* window, PictureListPane& list, const QStringList& paths) {
  if (paths.isEmpty()) return;
  // A zero timer fires once the event loop runs, which is after exec() has shown the window;
  // the window as its context drops it with the window (and the list it owns).
  QTimer::singleShot(0, window, [&list, paths] {
    for (const QString& path : paths) list.AddPath(path);
  });
}
