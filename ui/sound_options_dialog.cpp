/*
 * Edits the variant choice and the improved-variant settings for one algorithm. The constructor
 * builds either the k-NN controls or the naive Bayes controls, plus controls shared by both, and
 * seeds each from options. Options starts from the stored copy m_base and overwrites only the
 * fields shown, so settings of the other algorithm pass through unchanged. Combo boxes carry enum
 * values as item data, which Options casts back. Spin boxes show "automatski" through their
 * special value text, which Qt shows at the minimum.
 */
#include "ui/sound_options_dialog.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A choice of one of the toggle settings: its entries (text, value) in the
// order shown, `current` selected.
QComboBox* ToggleBox(QWidget* parent, const QString& name,
                     std::initializer_list<std::pair<QString, SSoundOptions::Toggle>> entries,
                     SSoundOptions::Toggle current, const QString& toolTip = QString()) {
  // The entry to select is found by its data, not its position, so the shown order (automatic,
  // then off or on) need not follow the enum order.
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  for (const auto& [text, value] : entries) box->addItem(text, static_cast<int>(value));
  box->setCurrentIndex(box->findData(static_cast<int>(current)));
  if (!toolTip.isEmpty()) box->setToolTip(toolTip);
  return box;
}

// Short aliases for the toggle values used in the ToggleBox entry lists.
constexpr auto kAuto = SSoundOptions::Toggle::Auto;
constexpr auto kOn = SSoundOptions::Toggle::On;
constexpr auto kOff = SSoundOptions::Toggle::Off;

}  // namespace

// m_knn decides which controls exist, and Options reads only the set that matches it.
CSoundOptionsDialog::CSoundOptionsDialog(bool knn, bool sound, const SSoundOptions& options, QWidget* parent)
    : QDialog(parent), m_knn(knn), m_base(options) {
  setWindowTitle(QStringLiteral("Inačica klasifikatora"));
  setObjectName(QStringLiteral("SoundOptionsDialog"));
  auto* layout = new QVBoxLayout(this);

  auto* variant = new QGroupBox(QStringLiteral("Inačica"), this);
  auto* variantLayout = new QVBoxLayout(variant);
  m_faithful = new QRadioButton(QStringLiteral("izvorna inačica (datoteke i prozori rezultata kao uvijek)"), variant);
  m_faithful->setObjectName(QStringLiteral("faithful"));
  m_sound = new QRadioButton(QStringLiteral("poboljšana inačica (rezultat u prozoru Evaluacija)"), variant);
  m_sound->setObjectName(QStringLiteral("sound"));
  (sound ? m_sound : m_faithful)->setChecked(true);
  variantLayout->addWidget(m_faithful);
  variantLayout->addWidget(m_sound);
  layout->addWidget(variant);

  auto* group = new QGroupBox(QStringLiteral("Postavke poboljšane inačice"), this);
  auto* form = new QFormLayout(group);
  if (knn) {
    m_k = new QSpinBox(group);
    m_k->setObjectName(QStringLiteral("k"));
    // The minimum is kAutoNumber, where the special text appears, so seeding k with kAutoNumber
    // shows "automatski".
    m_k->setRange(SSoundOptions::kAutoNumber, 1000);
    m_k->setSpecialValueText(QStringLiteral("automatski (unakrsna provjera)"));
    m_k->setValue(options.k);
    form->addRow(QStringLiteral("k (broj susjeda):"), m_k);
    m_vote = new QComboBox(group);
    m_vote->setObjectName(QStringLiteral("vote"));
    m_vote->addItem(QStringLiteral("automatski (unakrsna provjera)"), static_cast<int>(SSoundOptions::Vote::Auto));
    m_vote->addItem(QStringLiteral("sličnost"), static_cast<int>(SSoundOptions::Vote::Similarity));
    m_vote->addItem(QStringLiteral("kvadrat sličnosti"), static_cast<int>(SSoundOptions::Vote::Squared));
    m_vote->setCurrentIndex(m_vote->findData(static_cast<int>(options.vote)));
    form->addRow(QStringLiteral("Glas susjeda:"), m_vote);
    m_sublinear = new QCheckBox(QStringLiteral("sublinearni tf (1 + ln tf)"), group);
    m_sublinear->setChecked(options.sublinearTf);
    form->addRow(QString(), m_sublinear);
    m_features = new QComboBox(group);
    m_features->setObjectName(QStringLiteral("features"));
    // The item data are kAutoFeatures and kAllFeatures; the third entry's 1 is only a marker,
    // because Options takes the spin box value when index 2 is chosen.
    m_features->addItem(QStringLiteral("automatski (unakrsna provjera: sve, 5000 ili 10000 najboljih)"),
                        SSoundOptions::kAutoFeatures);
    m_features->addItem(QStringLiteral("sve riječi"), SSoundOptions::kAllFeatures);
    m_features->addItem(QStringLiteral("najjače vezane uz kategorije (hi-kvadrat), broj:"), 1);
    m_featureCount = new QSpinBox(group);
    m_featureCount->setObjectName(QStringLiteral("featureCount"));
    m_featureCount->setRange(1, 10000000);
    // A positive knnFeatures selects index 2 with that count, for example 5000. Otherwise the
    // combo is found by data and the spin box shows kFeatureCandidate, disabled.
    m_featureCount->setValue(options.knnFeatures > 0 ? options.knnFeatures : SSoundOptions::kFeatureCandidate);
    m_features->setCurrentIndex(options.knnFeatures > 0 ? 2 : m_features->findData(options.knnFeatures));
    m_featureCount->setEnabled(options.knnFeatures > 0);
    // The count can be edited only while the explicit-count entry is selected.
    connect(m_features, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_featureCount->setEnabled(index == 2); });
    auto* features = new QHBoxLayout;
    features->addWidget(m_features, 1);
    features->addWidget(m_featureCount);
    form->addRow(QStringLiteral("Riječi u vektorima:"), features);
    m_weights = ToggleBox(group, QStringLiteral("weights"),
                          {{QStringLiteral("automatski (unakrsna provjera)"), kAuto},
                           {QStringLiteral("idf"), kOff},
                           {QStringLiteral("idf puta ln(1 + hi-kvadrat)"), kOn}},
                          options.knnChiWeights,
                          QStringLiteral("Hi-kvadrat riječi uz kategoriju s kojom je najjače vezana, iz dokumenata za "
                                         "učenje: riječi tipične za neku kategoriju teže više od onih koje se jednako "
                                         "javljaju u svima."));
    form->addRow(QStringLiteral("Težine riječi:"), m_weights);
    m_centroid = new QDoubleSpinBox(group);
    m_centroid->setObjectName(QStringLiteral("centroid"));
    m_centroid->setDecimals(2);
    // Weights are stored as integer percent. kAutoCentroid is shown as -0.05, the minimum, where
    // the special text appears; otherwise a stored 75 is shown as 0.75.
    m_centroid->setRange(-0.05, 1.0);  // below 0 (one step under it) stands for "automatski"
    m_centroid->setSingleStep(0.05);
    m_centroid->setSpecialValueText(QStringLiteral("automatski (unakrsna provjera: 0, 0.5, 0.75 ili 0.9)"));
    m_centroid->setValue(options.knnCentroid == SSoundOptions::kAutoCentroid ? -0.05 : options.knnCentroid / 100.0);
    m_centroid->setToolTip(QStringLiteral("Ocjena kategorije: (1 - težina) puta udio glasova susjeda plus težina puta "
                                          "kosinusna sličnost dokumenta i centroida kategorije; 0 su samo glasovi."));
    form->addRow(QStringLiteral("Težina centroida:"), m_centroid);
    m_centroidScale = ToggleBox(group, QStringLiteral("centroidScale"),
                                {{QStringLiteral("automatski (unakrsna provjera)"), kAuto},
                                 {QStringLiteral("ista za sve kategorije"), kOff},
                                 {QStringLiteral("skalirana po kategoriji"), kOn}},
                                options.knnCentroidScale,
                                QStringLiteral("Skalirana: sličnost s centroidom kategorije čiji su dokumenti za "
                                               "učenje međusobno bliski množi se manjim faktorom, a kategorije "
                                               "raspršenih dokumenata većim."));
    form->addRow(QStringLiteral("Sličnost s centroidom:"), m_centroidScale);
  } else {
    m_model = new QComboBox(group);
    m_model->setObjectName(QStringLiteral("model"));
    m_model->addItem(QStringLiteral("automatski (unakrsna provjera)"), static_cast<int>(SSoundOptions::BayesModel::Auto));
    for (const auto model : {SSoundOptions::BayesModel::OneVsRest, SSoundOptions::BayesModel::Complement,
                             SSoundOptions::BayesModel::Multinomial})
      m_model->addItem(QString::fromLatin1(BayesModelTitle(model)), static_cast<int>(model));
    m_model->setCurrentIndex(m_model->findData(static_cast<int>(options.bayesModel)));
    form->addRow(QStringLiteral("Model:"), m_model);
    m_alpha = new QDoubleSpinBox(group);
    m_alpha->setObjectName(QStringLiteral("alpha"));
    m_alpha->setDecimals(4);
    // kAutoAlpha is the minimum, so an automatic alpha shows the special text.
    m_alpha->setRange(SSoundOptions::kAutoAlpha, 1000.0);
    m_alpha->setSpecialValueText(QStringLiteral("automatski (unakrsna provjera)"));
    m_alpha->setSingleStep(0.05);
    m_alpha->setValue(options.alpha);
    form->addRow(QStringLiteral("Alfa (zaglađivanje):"), m_alpha);
    m_tfIdf = ToggleBox(group, QStringLiteral("tfidf"),
                        {{QStringLiteral("automatski (unakrsna provjera)"), kAuto},
                         {QStringLiteral("broj pojavljivanja"), kOff},
                         {QStringLiteral("tf-idf"), kOn}},
                        options.bayesTfIdf);
    form->addRow(QStringLiteral("Težine riječi:"), m_tfIdf);
    m_idf = ToggleBox(group, QStringLiteral("idf"),
                      {{QStringLiteral("automatski (unakrsna provjera)"), kAuto},
                       {QStringLiteral("da"), kOn},
                       {QStringLiteral("ne: ln(1 + tf) normiran na duljinu"), kOff}},
                      options.bayesIdf,
                      QStringLiteral("Vrijedi samo uz tf-idf. Na malom skupu za učenje idf počiva na malo dokumenata "
                                     "i zna biti nepouzdan."));
    form->addRow(QStringLiteral("Idf uz tf-idf:"), m_idf);
    m_scores = ToggleBox(group, QStringLiteral("scores"),
                         {{QStringLiteral("automatski (unakrsna provjera kad odlučuju pragovi)"), kAuto},
                          {QStringLiteral("logaritmi vjerojatnosti"), kOff},
                          {QStringLiteral("standardizirane po dokumentu"), kOn}},
                         options.bayesStandardise,
                         QStringLiteral("Standardizirane ocjene dokumenta umanjene su za svoj prosjek po kategorijama "
                                        "i podijeljene sa svojim standardnim odstupanjem, pa prag znači isto za kratak "
                                        "i dug dokument. Najbolju kategoriju ne mijenjaju."));
    form->addRow(QStringLiteral("Ocjene:"), m_scores);
  }
  m_minOccurrences = new QSpinBox(group);
  // For k-NN the range starts at 1 with no automatic value. For Bayes it starts at kAutoNumber
  // with the special text. The spin box is seeded from the field of the matching algorithm.
  m_minOccurrences->setRange(knn ? 1 : SSoundOptions::kAutoNumber, 1000);
  if (!knn) m_minOccurrences->setSpecialValueText(QStringLiteral("automatski (unakrsna provjera)"));
  m_minOccurrences->setValue(knn ? options.knnMinOccurrences : options.bayesMinOccurrences);
  form->addRow(QStringLiteral("Najmanje pojavljivanja riječi:"), m_minOccurrences);
  m_decision = new QComboBox(group);
  m_decision->setObjectName(QStringLiteral("decision"));
  m_decision->addItem(QStringLiteral("kao u skupu za učenje (automatski)"), static_cast<int>(SSoundOptions::Decision::Auto));
  m_decision->addItem(QStringLiteral("više kategorija (pragovi unakrsnom provjerom)"), static_cast<int>(SSoundOptions::Decision::Multi));
  m_decision->addItem(QStringLiteral("jedna, najbolja kategorija"), static_cast<int>(SSoundOptions::Decision::Single));
  // Selected by data, so the stored decision maps to its entry whatever the item order.
  m_decision->setCurrentIndex(m_decision->findData(static_cast<int>(options.decision)));
  form->addRow(QStringLiteral("Odluka:"), m_decision);
  m_folds = new QSpinBox(group);
  m_folds->setObjectName(QStringLiteral("folds"));
  // Folds are limited to 2 through 20.
  m_folds->setRange(2, 20);
  m_folds->setValue(options.folds);
  form->addRow(QStringLiteral("Preklopa unakrsne provjere:"), m_folds);
  m_stopWords = new QCheckBox(QStringLiteral("stop riječi (inače pravilo duljine)"), group);
  m_stopWords->setChecked(options.useStopWords);
  form->addRow(QString(), m_stopWords);
  m_minWordLength = new QSpinBox(group);
  // Shown for both word rules; Options always stores it together with the stop-word flag.
  m_minWordLength->setRange(0, 20);
  m_minWordLength->setValue(options.minWordLength);
  form->addRow(QStringLiteral("Riječi dulje od:"), m_minWordLength);
  m_words = new QComboBox(group);
  m_words->setObjectName(QStringLiteral("words"));
  m_words->addItem(QStringLiteral("kao izvorna inačica (a-z i 0-9 između razmaka)"),
                   static_cast<int>(EWordRule::Faithful));
  m_words->addItem(QStringLiteral("slova i znamenke između razmaka"), static_cast<int>(EWordRule::Spaced));
  m_words->addItem(QStringLiteral("slova i znamenke"), static_cast<int>(EWordRule::Letters));
  m_words->setCurrentIndex(m_words->findData(static_cast<int>(options.words)));
  m_words->setToolTip(QStringLiteral("Slova i znamenke između razmaka: tekst se dijeli na razmacima kao u izvornoj "
                                     "inačici, a s rubova riječi skida se sve osim slova kodne stranice 1250 (i š, đ, "
                                     "č, ć, ž) i znamenki, pa od \"noć,\" ostaje \"noć\". Slova i znamenke: riječ je niz "
                                     "slova i znamenki, a svaki drugi znak osim apostrofa između dva slova je dijeli. "
                                     "Izvorna inačica uzima samo a-z i 0-9, pa od \"noć,\" ostaje \"no\"."));
  form->addRow(QStringLiteral("Riječi:"), m_words);
  m_pairs = new QComboBox(group);
  m_pairs->setObjectName(QStringLiteral("wordPairs"));
  // Only the automatic entry's text differs between algorithms; its data is Toggle::Auto for both.
  m_pairs->addItem(knn ? QStringLiteral("automatski (unakrsna provjera)") : QStringLiteral("automatski (bez parova)"),
                   static_cast<int>(SSoundOptions::Toggle::Auto));
  m_pairs->addItem(QStringLiteral("da"), static_cast<int>(SSoundOptions::Toggle::On));
  m_pairs->addItem(QStringLiteral("ne"), static_cast<int>(SSoundOptions::Toggle::Off));
  m_pairs->setCurrentIndex(m_pairs->findData(static_cast<int>(options.wordPairs)));
  m_pairs->setToolTip(QStringLiteral("Dvije susjedne riječi dokumenta (nakon izbacivanja stop riječi) i kao jedan "
                                     "pojam, npr. \"interest rates\", ako se u skupu za učenje pojave barem dvaput. "
                                     "Automatski: za k-NN bira unakrsna provjera na skupu za učenje kad dokumenti u "
                                     "prosjeku imaju najviše 20 riječi (naslovi); naivni Bayes ih ne koristi, jer bi "
                                     "iste riječi brojao dvaput."));
  form->addRow(QStringLiteral("Parovi riječi:"), m_pairs);
  layout->addWidget(group);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Relabels the standard Ok and Cancel buttons; their accepted and rejected signals keep their
  // meaning.
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Spremi"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Odustani"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

bool CSoundOptionsDialog::Sound() const { return m_sound->isChecked(); }

SSoundOptions CSoundOptionsDialog::Options() const {
  // Starting from m_base keeps every field without a control here, including the other algorithm's
  // settings.
  SSoundOptions options = m_base;
  if (m_knn) {
    options.k = m_k->value();
    options.vote = static_cast<SSoundOptions::Vote>(m_vote->currentData().toInt());
    options.sublinearTf = m_sublinear->isChecked();
    // Index 2 stores the spin box count. Otherwise it stores the combo's kAutoFeatures or
    // kAllFeatures constant.
    options.knnFeatures = m_features->currentIndex() == 2 ? m_featureCount->value() : m_features->currentData().toInt();
    options.knnMinOccurrences = m_minOccurrences->value();
    options.knnChiWeights = static_cast<SSoundOptions::Toggle>(m_weights->currentData().toInt());
    // Any value below zero means automatic. Rounding with lround keeps a shown 0.29 at 29 even if
    // the product comes out slightly under 29.
    options.knnCentroid = m_centroid->value() < 0.0 ? SSoundOptions::kAutoCentroid
                                                    : static_cast<int32_t>(std::lround(m_centroid->value() * 100.0));
    options.knnCentroidScale = static_cast<SSoundOptions::Toggle>(m_centroidScale->currentData().toInt());
  } else {
    options.bayesModel = static_cast<SSoundOptions::BayesModel>(m_model->currentData().toInt());
    options.alpha = m_alpha->value();
    options.bayesTfIdf = static_cast<SSoundOptions::Toggle>(m_tfIdf->currentData().toInt());
    options.bayesStandardise = static_cast<SSoundOptions::Toggle>(m_scores->currentData().toInt());
    options.bayesIdf = static_cast<SSoundOptions::Toggle>(m_idf->currentData().toInt());
    // This may be kAutoNumber, since the Bayes range includes it.
    options.bayesMinOccurrences = m_minOccurrences->value();
  }
  // The shared settings are written for either algorithm.
  options.decision = static_cast<SSoundOptions::Decision>(m_decision->currentData().toInt());
  options.folds = m_folds->value();
  options.useStopWords = m_stopWords->isChecked();
  options.minWordLength = m_minWordLength->value();
  options.words = static_cast<EWordRule>(m_words->currentData().toInt());
  options.wordPairs = static_cast<SSoundOptions::Toggle>(m_pairs->currentData().toInt());
  return options;
}
