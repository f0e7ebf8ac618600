#pragma once

class CMSChart;
class CBayesModel;
class CKnnModel;
class CClassificationResults;

// Fill the analysis dialogs' charts from the models and result sets, each
// chart the way its dialog's data calls for (through the control or through
// its data grid).

// 1017 documents per category, 1018 their shares, 1019 and 1020 the priors,
// 1021 distinct words per category.
void FillBayesLearnedCharts(const CBayesModel& model, CMSChart& documents, CMSChart& documentShares,
                            CMSChart& priors, CMSChart& priorShares, CMSChart& distinctWords);

// 1030: the segment count of every vector, one row each.
void FillKnnLearnedChart(const CKnnModel& model, CMSChart& lengths);

// 1036 percentages, 1037 shares of the counts, 1038 precision and recall,
// 1039 correct decisions per tally.
void FillResultsCharts(const CClassificationResults& results, CMSChart& percentages, CMSChart& shares,
                       CMSChart& precisionRecall, CMSChart& correctPerCategory);
