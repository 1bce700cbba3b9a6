// The background run of one ExportPlan: the showcase pre-pass once, then `workers` threads
// each running its own export chain over the plan's pictures (with several outputs, one
// chain per output fed by decodes the outputs share). The job owns everything the
// run shares: its cancel flag, its GIF collector and the count of its workers, so several
// jobs can run at the same time. Reports through signals emitted on worker threads (connect
// with the default or a queued connection; the receiver's thread gets them). Never touches
// widgets.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVector>
#include <memory>

#include "ExportPlan.h"
#include "ProcessStep.h"

struct PictureFailure {
  QString source;  // the source path as listed
  FailureKind kind = FailureKind::Other;
  QString detail;
  QString outputName;  // in a run of several outputs, the output's name
};

// A picture written otherwise than asked (the size cap lowered its quality or its size).
struct PictureNote {
  QString source;
  QString output;
  QString note;
  QString outputName;  // as in PictureFailure
};

struct ExportSummary {
  int total = 0;       // pictures of the plan
  int remaining = 0;   // pictures never handed out (> 0: cancelled)
  int written = 0;     // files written (or showcase frames made); with several outputs, of all
  QVector<PictureFailure> failures;
  bool showcase = false;   // bPhotoGIF run
  bool gifWritten = false; // the showcase GIF was saved
  QString gifError;        // why it was not
  QVector<PictureNote> notes;  // written otherwise than asked
  int outputs = 1;             // how many files each picture makes
  bool Cancelled() const { return remaining > 0; }
};

class ExportJob : public QObject {
  Q_OBJECT
 public:
  explicit ExportJob(ExportPlan plan, int workers = 2, QObject* parent = nullptr);
  // Cancels and waits for the workers (as Wait does); emits nothing more.
  ~ExportJob() override;

  const ExportPlan& Plan() const;
  // Starts the workers (once per job).
  void Start();
  // The workers stop before their next picture.
  void Cancel();
  // Blocks until every worker has ended and completion has run.
  void Wait();
  bool IsFinished() const;
  ExportSummary Summary() const;

 signals:
  void prePassStarted();
  void progress(int handed, int total);
  // After both workers have ended and the showcase GIF (if any) was written.
  void finished(const ExportSummary& summary);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

Q_DECLARE_METATYPE(ExportSummary)
