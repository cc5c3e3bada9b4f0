#include "analysis/kinetic_model.h"

void ResetKineticModelDefaults(KineticModel* model) {
  model->stateCount = 0;
  model->noiseControl = 0;
  model->arOrder = 0;
  model->automaticBaseline = 1;
  model->continuousTimeModel = 0;
  model->fitBySegment = 0;
  model->useBaselineEstimate = 0;
  model->baselineEstimate = 0.0;
  model->pointsPerVertex = 500;
  model->numberOfSweeps = 2;
  model->pointsInSweeps = 10000;
  model->samplingInterval = 2.5e-5;
  model->waveAmplitude = 0.0;
  model->waveCycles = 1.5;
  model->oversampling = 8;
  model->simulationSeed = -1;
  model->convergenceTolerance = 1e-6;
  model->hmmIterationCount = 0;
  model->maxIterations = 20;
  model->generateLogFile = 0;
}

void ResetKineticModel(KineticModel* model) {
  model->stateCount = 0;
  model->arOrder = 0;
}

void InitKineticModelModule() {
  static bool done = false;
  if (done) return;
  done = true;
}
